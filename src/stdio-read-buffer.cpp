#include "stdio-read-buffer.h"

#include <ios>

StdioReadBuffer::StdioReadBuffer(std::FILE* input, size_t block_size)
    : file(input), block(block_size) {
  setg(block.data(), block.data(), block.data());
}

StdioReadBuffer::int_type StdioReadBuffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  size_t count = std::fread(block.data(), 1, block.size(), file);
  // Throwing is how a stream buffer reports a failed read: the stream
  // catches it and sets badbit, so the reader can tell it from the end.
  if (count == 0 && std::ferror(file)) throw std::ios_base::failure("read error");
  if (count == 0) return traits_type::eof();
  setg(block.data(), block.data(), block.data() + count);
  return traits_type::to_int_type(*gptr());
}
