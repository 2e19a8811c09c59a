#include "line-reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Line {
  std::string text;
  uint64_t offset;
  bool operator==(const Line& other) const {
    return text == other.text && offset == other.offset;
  }
};

// Every line of text with its offset, read through blocks of at most
// `block` bytes from a source that gives at most `chunk` bytes a call.
std::vector<Line> read_all(const std::string& text, size_t block, size_t chunk) {
  size_t position = 0;
  LineReader reader(
      [&](char* buffer, size_t size) {
        const size_t count = std::min({size, chunk, text.size() - position});
        std::memcpy(buffer, text.data() + position, count);
        position += count;
        return count;
      },
      block);
  std::vector<Line> lines;
  std::string_view line;
  while (reader.next(&line)) lines.push_back(Line{std::string(line), reader.line_offset()});
  return lines;
}

// Lines end at "\n" only, whatever the sizes of the blocks and of the
// source's reads: a line longer than the buffer grows it, a last line
// without "\n" counts, "\r" and NUL stay in the line.
TEST(LineReaderTest, CutsAtLineFeedsOnlyWhateverTheBlockSizes) {
  const std::string long_line(1000, 'x');
  const struct {
    std::string text;
    std::vector<Line> lines;
  } cases[] = {
      {"", {}},
      {"\n", {{"", 0}}},
      {"a", {{"a", 0}}},
      {"a\nbc\n\nd", {{"a", 0}, {"bc", 2}, {"", 5}, {"d", 6}}},
      {"a\r\nb\r", {{"a\r", 0}, {"b\r", 3}}},
      {std::string("n\0l\nz", 5), {{std::string("n\0l", 3), 0}, {"z", 4}}},
      {"s\n" + long_line + "\nt\n", {{"s", 0}, {long_line, 2}, {"t", 1003}}},
  };
  for (const auto& c : cases) {
    for (size_t block : {1, 2, 3, 7, 4096}) {
      for (size_t chunk : {1, 5, 100000}) {
        EXPECT_EQ(c.lines, read_all(c.text, block, chunk))
            << "[" << c.text.substr(0, 20) << "] block " << block << " chunk " << chunk;
      }
    }
  }
}

}  // namespace
