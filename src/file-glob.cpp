/*
 * Turns file arguments into a flat list of names. add() checks an argument without wildcards with
 * stat and scans a directory for one with them; both ways end in append_entry, which filters a
 * name and copies it into one growing character buffer. The entries hold offsets into that buffer,
 * not pointers, so they survive its reallocation and sorting moves only offsets. files() turns
 * them into pointers on request.
 */
#include "file-glob.h"

#include <dirent.h>
#include <fnmatch.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// Brackets alone do not count: "a[1].txt" is looked up literally by add_plain.
bool has_wildcard(const std::string& pattern) {
  return pattern.find_first_of("*?") != std::string::npos;
}

// Whether path names a directory; false when it cannot be looked at.
bool is_directory_path(const std::string& path) {
  struct stat info;
  // stat follows symbolic links, so a link to a directory counts as a directory.
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool is_dot_name(const char* name) {
  return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

}  // namespace

FileGlob::FileGlob(int flag_bits) : flags(flag_bits) {}

FileGlob::~FileGlob() {
  std::free(entries);
  std::free(names);
}

int FileGlob::add(const char* pattern) {
  // An earlier wildcard call may have left its directory here, and append_entry would put it in
  // front of a plain name.
  path_prefix.clear();
  std::string text(pattern);
  if (!has_wildcard(text)) return add_plain(text);
  return add_wildcard(text);
}

int FileGlob::add_plain(const std::string& pattern) {
  struct stat info;
  if (stat(pattern.c_str(), &info) != 0) {
    if (flags & FILEGLOB_KEEP_UNMATCHED) return append_entry(pattern.c_str(), false);
    return FILEGLOB_NO_MATCH;
  }
  return append_entry(pattern.c_str(), S_ISDIR(info.st_mode));
}

int FileGlob::add_wildcard(const std::string& pattern) {
  size_t slash = pattern.rfind('/');
  if (slash != std::string::npos) path_prefix = pattern.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
  std::string directory = path_prefix.empty() ? "." : path_prefix;

  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return FILEGLOB_FIND_FAILED;

  int first_new = entry_count;
  bool matched = false;
  int result = FILEGLOB_OK;
  while (struct dirent* entry = readdir(dir)) {
    // With flags 0 a wildcard also matches a leading dot, so "*" finds "." and ".." too unless
    // FILEGLOB_SKIP_DOTS drops them later.
    if (fnmatch(base.c_str(), entry->d_name, 0) != 0) continue;
    // Set before append_entry filters, so a pattern whose names are all filtered out still counts
    // as matched and is not stored itself.
    matched = true;
    bool is_dir = is_directory_path(directory + "/" + entry->d_name);
    if (append_entry(entry->d_name, is_dir) != FILEGLOB_OK) {
      result = FILEGLOB_OUT_OF_MEMORY;
      break;
    }
  }
  closedir(dir);

  if (!matched) {
    if (!(flags & FILEGLOB_KEEP_UNMATCHED)) return FILEGLOB_NO_MATCH;
    // The pattern is stored as written, so its directory part must not be
    // put in front of it a second time.
    path_prefix.clear();
    if (append_entry(pattern.c_str(), false) != FILEGLOB_OK) return FILEGLOB_OUT_OF_MEMORY;
    return FILEGLOB_NO_MATCH;
  }
  if (entry_count > first_new && !(flags & FILEGLOB_NO_SORT)) {
    sort_from((flags & FILEGLOB_SORT_ALL) ? reserved_entries : first_new);
  }
  return result;
}

int FileGlob::append_entry(const char* name, bool is_directory) {
  if ((flags & FILEGLOB_DIRS_ONLY) && !is_directory) return FILEGLOB_OK;
  if ((flags & FILEGLOB_FILES_ONLY) && is_directory) return FILEGLOB_OK;
  if ((flags & FILEGLOB_SKIP_DOTS) && is_directory && is_dot_name(name)) return FILEGLOB_OK;

  if (entry_count + 1 >= entry_capacity && !grow_entries()) return FILEGLOB_OUT_OF_MEMORY;
  bool suffix = is_directory && (flags & FILEGLOB_DIR_SUFFIX);
  size_t name_length = std::strlen(name);
  // Counts the terminator: directory "sub" under "src/" with a suffix takes 4 + 3 + 1 + 1 = 9
  // bytes.
  long size = static_cast<long>(path_prefix.size() + name_length) + 1 + (suffix ? 1 : 0);
  if (names_used + size >= names_capacity && !grow_names(size)) return FILEGLOB_OUT_OF_MEMORY;

  char* out = names + names_used;
  std::memcpy(out, path_prefix.data(), path_prefix.size());
  out += path_prefix.size();
  std::memcpy(out, name, name_length);
  out += name_length;
  if (suffix) *out++ = '/';
  *out = '\0';
  entries[entry_count++] = names_used;
  names_used += size;
  return FILEGLOB_OK;
}

// Keeps one slot behind the last name free.
bool FileGlob::grow_entries() {
  // Computed as long so that doubling can pass INT_MAX and be refused below.
  long capacity = entry_capacity <= 0 ? 32 : 2L * entry_capacity;
  while (capacity <= entry_count + 1L) capacity *= 2;
  if (capacity > INT_MAX) return false;
  void* grown = std::realloc(entries, static_cast<size_t>(capacity) * sizeof(long));
  // A failed realloc leaves the old block intact, so the stored names stay usable and the
  // destructor still frees them.
  if (grown == nullptr) return false;
  entries = static_cast<long*>(grown);
  entry_capacity = static_cast<int>(capacity);
  return true;
}

bool FileGlob::grow_names(long size) {
  long capacity = names_capacity == 0 ? 1024 : names_capacity;
  if (names_capacity != 0) capacity *= 2;
  while (capacity <= names_used + size) {
    // Tested before doubling, because signed overflow would be undefined.
    if (capacity > LONG_MAX / 2) return false;
    capacity *= 2;
  }
  void* grown = std::realloc(names, static_cast<size_t>(capacity));
  if (grown == nullptr) return false;
  names = static_cast<char*>(grown);
  names_capacity = capacity;
  return true;
}

int FileGlob::compare_entries(long a, long b) const {
  if (a >= 0 && b >= 0) return strcasecmp(names + a, names + b);
  if (a < 0 && b < 0) return 0;
  return a < 0 ? -1 : 1;
}

void FileGlob::sort_from(int start) {
  if (start < 0) start = 0;
  if (start >= entry_count) return;
  std::sort(entries + start, entries + entry_count,
            [this](long a, long b) { return compare_entries(a, b) < 0; });
}

char** FileGlob::files() {
  file_pointers_.assign(entry_count, nullptr);
  for (int i = 0; i < entry_count; ++i) {
    // An empty slot keeps its null pointer, so positions here match those in entries.
    if (entries[i] >= 0) file_pointers_[i] = names + entries[i];
  }
  return file_pointers_.data();
}
