// Reading, writing and listing files in a test's scratch directory.
#ifndef DOCWEAVE_TESTS_SCRATCH_FILES_H_
#define DOCWEAVE_TESTS_SCRATCH_FILES_H_

#include <dirent.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

inline void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Every byte of the file; "" when it cannot be read.
inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The names in directory but "." and "..", in no particular order.
inline std::vector<std::string> entries_in(const std::string& directory) {
  std::vector<std::string> names;
  DIR* listing = opendir(directory.c_str());
  if (listing == nullptr) return names;
  while (struct dirent* entry = readdir(listing)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(listing);
  return names;
}

#endif  // DOCWEAVE_TESTS_SCRATCH_FILES_H_
