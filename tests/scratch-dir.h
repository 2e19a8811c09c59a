// A fresh directory under /tmp for one test, removed with everything in it
// when the test ends.
#ifndef DOCWEAVE_TESTS_SCRATCH_DIR_H_
#define DOCWEAVE_TESTS_SCRATCH_DIR_H_

#include <stdlib.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

class ScratchDir {
 public:
  explicit ScratchDir(const std::string& prefix) {
    std::string pattern = "/tmp/" + prefix + "-XXXXXX";
    if (mkdtemp(&pattern[0]) == nullptr) throw std::runtime_error("mkdtemp failed");
    path = pattern;
  }
  ~ScratchDir() {
    if (std::system(("rm -rf '" + path + "'").c_str()) != 0) std::abort();
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  std::string path;
};

#endif  // DOCWEAVE_TESTS_SCRATCH_DIR_H_
