/*
 * Hands out lines from the unread window begin_ to end_ of one buffer: next() looks for a line
 * feed there and has refill() add a block when it finds none, until the source is used up.
 */
#include "line-reader.h"

#include <cstring>
#include <utility>

LineReader::LineReader(ReadBlock read_block, size_t block_size)
    : read_block_(std::move(read_block)), buffer_(block_size > 0 ? block_size : 1) {}

bool LineReader::next(std::string_view* line) {
  for (;;) {
    const char* start = buffer_.data() + begin_;
    const void* found = std::memchr(start + scanned_, '\n', end_ - begin_ - scanned_);
    if (found != nullptr) {
      const size_t length = static_cast<size_t>(static_cast<const char*>(found) - start);
      *line = std::string_view(start, length);
      line_offset_ = buffer_offset_ + begin_;
      begin_ += length + 1;
      scanned_ = 0;
      return true;
    }
    // Counted from begin_, so it survives the move in refill(): 10 bytes searched in vain are not
    // searched again.
    scanned_ = end_ - begin_;
    if (!at_end_ && refill()) continue;
    if (begin_ == end_) return false;
    *line = std::string_view(buffer_.data() + begin_, end_ - begin_);
    line_offset_ = buffer_offset_ + begin_;
    begin_ = end_;
    scanned_ = 0;
    return true;
  }
}

bool LineReader::refill() {
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    buffer_offset_ += begin_;
    end_ -= begin_;
    begin_ = 0;
  }
  // Leaves room for at least one byte, since a request for 0 bytes would return 0 and pass for the
  // end.
  if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
  const size_t count = read_block_(buffer_.data() + end_, buffer_.size() - end_);
  if (count == 0) {
    at_end_ = true;
    return false;
  }
  end_ += count;
  return true;
}
