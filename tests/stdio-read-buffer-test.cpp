#include "stdio-read-buffer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <istream>
#include <string>
#include <vector>

namespace {

// The lines std::getline finds in text read through a buffer of the block
// size, after `skip` characters have been taken from the FILE directly.
std::vector<std::string> lines_of(const std::string& text, size_t block_size, int skip = 0) {
  std::FILE* file = std::tmpfile();
  std::fwrite(text.data(), 1, text.size(), file);
  std::rewind(file);
  for (int i = 0; i < skip; ++i) std::fgetc(file);
  StdioReadBuffer buffer(file, block_size);
  std::istream in(&buffer);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  std::fclose(file);
  return lines;
}

TEST(StdioReadBufferTest, LinesSurviveEveryBlockBoundary) {
  const std::string text = "RESULT a=1\nRESULT bb=22\n\nlast without end";
  const std::vector<std::string> want = {"RESULT a=1", "RESULT bb=22", "", "last without end"};
  for (size_t block : {1, 2, 3, 7, 11, 12, 64, 65536}) {
    EXPECT_EQ(want, lines_of(text, block)) << "block size " << block;
  }
}

TEST(StdioReadBufferTest, EmptyInputAndSharedFile) {
  EXPECT_TRUE(lines_of("", 8).empty());
  // What another reader took from the FILE before is not read again.
  EXPECT_EQ((std::vector<std::string>{"=1", "x"}), lines_of("RESULT a=1\nx\n", 4, 8));
}

TEST(StdioReadBufferTest, FailedReadSetsBadbitNotEof) {
  // A directory opens for reading on Linux, but reading it fails.
  std::FILE* file = std::fopen("/", "r");
  ASSERT_NE(nullptr, file);
  StdioReadBuffer buffer(file, 8);
  std::istream in(&buffer);
  std::string line;
  EXPECT_FALSE(std::getline(in, line));
  EXPECT_TRUE(in.bad());
  std::fclose(file);
}

}  // namespace
