// Cutting a byte stream into lines, read in large blocks.
//
// The reader asks its source for one block at a time and hands out each
// line as a view into its buffer, without copying it.  A line ends at
// "\n", which is not part of it; a last line without one counts; nothing
// else is removed or changed (a "\r" before the "\n" stays).  A line
// longer than the buffer grows the buffer to hold it whole.
#ifndef DOCWEAVE_LINE_READER_H_
#define DOCWEAVE_LINE_READER_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

class LineReader {
 public:
  // Fills buffer with up to size bytes of the stream, returning how many;
  // 0 at the end only.  Failures are the source's to throw.
  using ReadBlock = std::function<size_t(char* buffer, size_t size)>;

  explicit LineReader(ReadBlock read_block, size_t block_size = 1 << 18);
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // The next line, or false at the end of the stream.  The view holds
  // until the next call.
  bool next(std::string_view* line);
  // Where the line last handed out begins: its byte offset in the stream.
  uint64_t line_offset() const { return line_offset_; }

 private:
  // Moves the unread bytes to the front, grows the buffer when they fill
  // it, and reads one block behind them; false at the end of the stream.
  bool refill();

  ReadBlock read_block_;
  std::vector<char> buffer_;
  size_t begin_ = 0;  // the first byte not handed out yet
  size_t end_ = 0;    // behind the last byte read
  size_t scanned_ = 0;  // bytes from begin_ on known to hold no "\n"
  uint64_t buffer_offset_ = 0;  // the stream offset of buffer_[0]
  uint64_t line_offset_ = 0;
  bool at_end_ = false;
};

#endif  // DOCWEAVE_LINE_READER_H_
