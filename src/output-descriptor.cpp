#include "output-descriptor.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace {

const size_t kBlockSize = 1 << 16;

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

DescriptorStream::Buffer::Buffer() : block_(kBlockSize) {
  setp(block_.data(), block_.data() + block_.size());
}

bool DescriptorStream::Buffer::drain() {
  const char* data = pbase();
  size_t size = static_cast<size_t>(pptr() - pbase());
  setp(block_.data(), block_.data() + block_.size());
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;  // errno tells why, as for any other stream
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

DescriptorStream::Buffer::int_type DescriptorStream::Buffer::overflow(int_type c) {
  if (!drain()) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

int DescriptorStream::Buffer::sync() { return drain() ? 0 : -1; }

DescriptorStream::DescriptorStream() : std::ostream(nullptr) { rdbuf(&buffer_); }

DescriptorStream::~DescriptorStream() {
  if (buffer_.fd >= 0) ::close(buffer_.fd);
}

std::string DescriptorStream::open(int fd) {
  int flags = fcntl(fd, F_GETFL);
  if (flags == -1) return std::strerror(errno);
  // Writing would fail with this error anyway, after the whole run.
  if ((flags & O_ACCMODE) == O_RDONLY) return std::strerror(EBADF);
  buffer_.fd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (buffer_.fd < 0) return std::strerror(errno);
  return "";
}
