#include "write-back.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace {

[[noreturn]] void fail(const std::string& name, int error) {
  throw std::runtime_error("Error writing " + name + ": " + std::strerror(error));
}

// The file a write must replace: the document itself, or the final target
// when it is a symbolic link, so that the link survives.
std::string resolved_path(const std::string& name) {
  char* real = realpath(name.c_str(), nullptr);
  if (real == nullptr) fail(name, errno);
  std::string path(real);
  std::free(real);
  return path;
}

std::string directory_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string base_of(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Writes all of text to fd; returns 0 or the error number.
int write_all(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<size_t>(n);
  }
  return 0;
}

// Fills the temporary file; returns 0 or the error number of the first
// failing step.  fd is closed either way.
int fill_temporary(int fd, const std::string& text, mode_t mode) {
  int error = 0;
  if (fchmod(fd, mode) != 0) error = errno;
  if (error == 0) error = write_all(fd, text);
  if (error == 0 && fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  return error;
}

}  // namespace

void write_back(const std::string& name, const LineBuffer& buffer) {
  std::string target = resolved_path(name);
  // The rename needs only a writable directory; a document its user may
  // not write stays protected, as it would be against opening it to write.
  if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) fail(name, errno);
  struct stat info;
  if (stat(target.c_str(), &info) != 0) fail(name, errno);

  // Only the start of the name, so that a document whose name is near the
  // length limit still gets a temporary name within it.
  std::string pattern = directory_of(target) + "/." + base_of(target).substr(0, 64) + ".XXXXXX";
  std::vector<char> temporary(pattern.begin(), pattern.end());
  temporary.push_back('\0');
  int fd = mkstemp(temporary.data());
  if (fd < 0) fail(name, errno);

  std::ostringstream text;
  buffer.write(text);
  int error = fill_temporary(fd, text.str(), info.st_mode & 07777);
  if (error == 0 && std::rename(temporary.data(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.data());
    fail(name, error);
  }
}
