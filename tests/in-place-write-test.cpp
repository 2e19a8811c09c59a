/*
 * Checks write_in_place on a real scratch file, with a callback that can stop after a chosen
 * number of bytes and report EIO. Each row of a table gives the new text, the point of failure and
 * whether the old text is passed along, then the outcome and the bytes the file must hold.
 */
#include "in-place-write.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "scratch-dir.h"
#include "scratch-files.h"

namespace {

// The new text is written, or fails with EIO after `fails_after` bytes of
// it; what the file then holds depends on whether the old text is known.
TEST(InPlaceWriteTest, FailedWriteLeavesTheOldText) {
  // 27 bytes, so a failure after 60 has already lengthened the file, and writing back must also
  // cut it to size.
  const std::string old_text = "old line one\r\nold line two\n";
  struct Case {
    const char* what;
    std::string new_text;
    long fails_after;  // -1: the write succeeds
    bool old_known;
    InPlaceOutcome outcome;
    std::string holds;  // "" for the old text
  } cases[] = {
      {"shorter", "new\n", -1, true, InPlaceOutcome::kWritten, "new\n"},
      {"longer", std::string(100, 'n'), -1, false, InPlaceOutcome::kWritten,
       std::string(100, 'n')},
      {"fails inside the old text", "new text\n", 3, true, InPlaceOutcome::kWrittenBack, ""},
      {"fails past the old end", std::string(100, 'n'), 60, true, InPlaceOutcome::kWrittenBack,
       ""},
      {"fails, old text unknown", "new text\n", 3, false, InPlaceOutcome::kDamaged,
       "new line one\r\nold line two\n"},
  };
  for (const Case& c : cases) {
    ScratchDir scratch{"in-place-write-test"};
    std::string file = scratch.path + "/doc.tex";
    write_file(file, old_text);
    int fd = open(file.c_str(), O_RDWR);
    ASSERT_LE(0, fd);
    // Writes a real prefix before it reports EIO: after 3 bytes of 'new text' the file begins 'new
    // line one', which remains as kDamaged when no old text was given.
    auto write_new = [&]() {
      size_t size = c.fails_after < 0 ? c.new_text.size() : static_cast<size_t>(c.fails_after);
      int error = write_all(fd, c.new_text.data(), size);
      return error != 0 ? error : c.fails_after < 0 ? 0 : EIO;
    };
    InPlaceResult result = write_in_place(fd, static_cast<off_t>(c.new_text.size()), write_new,
                                          c.old_known ? &old_text : nullptr);
    close(fd);
    EXPECT_EQ(c.outcome, result.outcome) << c.what;
    EXPECT_EQ(c.fails_after < 0 ? 0 : EIO, result.error) << c.what;
    EXPECT_EQ(c.holds.empty() ? old_text : c.holds, read_file(file)) << c.what;
  }
}

}  // namespace
