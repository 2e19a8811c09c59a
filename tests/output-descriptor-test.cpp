/*
 * Checks which path names map to a descriptor number, and that a stream opened on a caller's
 * descriptor writes through it without closing it. The second test uses one scratch file, opened
 * first for appending, then for reading only.
 */
#include "output-descriptor.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "scratch-dir.h"
#include "scratch-files.h"

namespace {

TEST(OutputDescriptorTest, NamesThatStandForADescriptor) {
  struct Case {
    const char* name;
    // -1 means the name stands for no descriptor; digits count as decimal, so "042" expects 42,
    // not octal 34.
    int fd;
  } cases[] = {
      {"/dev/stdout", 1},         {"/dev/stderr", 2},        {"/dev/fd/0", 0},
      {"/dev/fd/3", 3},           {"/dev/fd/042", 42},       {"/proc/self/fd/12", 12},
      {"/dev/fd/", -1},           {"/dev/fd/3x", -1},        {"/dev/fd/-1", -1},
      {"/dev/fd/99999999999", -1}, {"/dev/stdin", -1},       {"dev/stdout", -1},
      {"/dev//stdout", -1},       {"/proc/1/fd/1", -1},      {"out.txt", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.fd, named_descriptor(c.name)) << c.name;
}

// The text goes to the file at the descriptor's offset, in its append mode;
// a descriptor not open for writing is refused before anything is written.
TEST(OutputDescriptorTest, WritesToTheDescriptorAsItIsOpen) {
  ScratchDir scratch{"output-descriptor-test"};
  std::string file = scratch.path + "/log";
  write_file(file, "kept\n");
  // The offset starts at 0, so without O_APPEND the new text would overwrite "kept".
  int appending = open(file.c_str(), O_WRONLY | O_APPEND);
  ASSERT_LE(0, appending);
  {
    DescriptorStream out;
    ASSERT_EQ("", out.open(appending));
    out << "added\n" << std::flush;
    EXPECT_EQ("kept\nadded\n", read_file(file));
  }
  // The block's end has destroyed out; fcntl would give -1 had that closed the descriptor.
  EXPECT_NE(-1, fcntl(appending, F_GETFD)) << "the caller's descriptor stays open";
  close(appending);

  int reading = open(file.c_str(), O_RDONLY);
  ASSERT_LE(0, reading);
  DescriptorStream out;
  EXPECT_EQ("Bad file descriptor", out.open(reading));
  close(reading);
  // Now the number itself is closed, yet the same EBADF text is expected.
  EXPECT_EQ("Bad file descriptor", out.open(reading));
}

}  // namespace
