// A block-reading stream buffer over a C stdio stream.
//
// std::cin, synchronised with stdio, takes its input one character at a
// time through the C library; reading a large log that way is slow.  This
// buffer reads the same FILE in blocks, so it stays consistent with any
// other reader of that FILE, as long as the two do not take turns.
#ifndef DOCWEAVE_STDIO_READ_BUFFER_H_
#define DOCWEAVE_STDIO_READ_BUFFER_H_

#include <cstdio>
#include <streambuf>
#include <vector>

class StdioReadBuffer : public std::streambuf {
 public:
  explicit StdioReadBuffer(std::FILE* file, size_t block_size = 1 << 16);
  StdioReadBuffer(const StdioReadBuffer&) = delete;
  StdioReadBuffer& operator=(const StdioReadBuffer&) = delete;

 protected:
  int_type underflow() override;

 private:
  std::FILE* file;
  std::vector<char> block;
};

#endif  // DOCWEAVE_STDIO_READ_BUFFER_H_
