#include "output-descriptor.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace {

// The number after prefix, when name is prefix and decimal digits only.
int number_after(const std::string& name, const std::string& prefix) {
  if (name.compare(0, prefix.size(), prefix) != 0 || name.size() == prefix.size()) return -1;
  long number = 0;
  for (size_t i = prefix.size(); i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return -1;
    number = number * 10 + (name[i] - '0');
    if (number > INT_MAX) return -1;
  }
  return static_cast<int>(number);
}

}  // namespace

int named_descriptor(const std::string& name) {
  if (name == "/dev/stdout") return STDOUT_FILENO;
  if (name == "/dev/stderr") return STDERR_FILENO;
  int fd = number_after(name, "/dev/fd/");
  return fd >= 0 ? fd : number_after(name, "/proc/self/fd/");
}

DescriptorStream::DescriptorStream() : std::ostream(nullptr) { rdbuf(&buffer_); }

DescriptorStream::~DescriptorStream() {
  if (fd_ >= 0) ::close(fd_);
}

std::string DescriptorStream::open(int fd) {
  int flags = fcntl(fd, F_GETFL);
  if (flags == -1) return std::strerror(errno);
  // Writing would fail with this error anyway, after the whole run.
  if ((flags & O_ACCMODE) == O_RDONLY) return std::strerror(EBADF);
  fd_ = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (fd_ < 0) return std::strerror(errno);
  buffer_.attach(fd_, true);
  return "";
}
