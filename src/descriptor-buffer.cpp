#include "descriptor-buffer.h"

#include <cerrno>

#include "in-place-write.h"

namespace {

const size_t kBlockSize = 1 << 16;

}  // namespace

DescriptorBuffer::DescriptorBuffer() : block_(kBlockSize) { attach(-1, false); }

void DescriptorBuffer::attach(int fd, bool write_on_sync) {
  fd_ = fd;
  write_on_sync_ = write_on_sync;
  error_ = 0;
  setp(block_.data(), block_.data() + block_.size());
}

int DescriptorBuffer::drain() {
  if (error_ == 0 && pptr() > pbase()) {
    error_ = fd_ < 0 ? EBADF : write_all(fd_, pbase(), static_cast<size_t>(pptr() - pbase()));
  }
  setp(block_.data(), block_.data() + block_.size());
  if (error_ != 0) errno = error_;
  return error_;
}

DescriptorBuffer::int_type DescriptorBuffer::overflow(int_type c) {
  if (drain() != 0) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

int DescriptorBuffer::sync() {
  if (write_on_sync_) return drain() == 0 ? 0 : -1;
  return error_ == 0 ? 0 : -1;
}
