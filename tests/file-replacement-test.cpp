#include "file-replacement.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "scratch-dir.h"
#include "scratch-files.h"
#include "unprivileged.h"

namespace {

class FileReplacementTest : public ::testing::Test {
 protected:
  int entries_in_dir() { return static_cast<int>(entries_in(dir).size()); }

  ScratchDir scratch{"file-replacement-test"};
  const std::string& dir = scratch.path;
  std::string file = dir + "/out.txt";
};

// Written by rename (one link) or in place (two links): until commit() the
// file holds its old text, also after flushes, and a replacement dropped
// without commit() leaves it so, with nothing beside it.
TEST_F(FileReplacementTest, NewTextShowsOnlyAfterCommit) {
  for (bool second_link : {false, true}) {
    write_file(file, "old\n");
    std::string twin = dir + "/twin.txt";
    if (second_link) {
      ASSERT_EQ(0, link(file.c_str(), twin.c_str()));
    }
    // Counted after the twin is made, so that a leftover of the replacement shows as an extra
    // entry.
    const int entries = entries_in_dir();
    {
      FileReplacement out;
      ASSERT_EQ("", out.open(file, ReplaceOptions()));
      EXPECT_FALSE(out.direct());
      out << "dropped\n" << std::flush;
      EXPECT_EQ("old\n", read_file(file)) << second_link;
    }
    EXPECT_EQ("old\n", read_file(file)) << second_link;
    EXPECT_EQ(entries, entries_in_dir()) << second_link;

    FileReplacement out;
    ASSERT_EQ("", out.open(file, ReplaceOptions()));
    out << "new\n" << std::flush;
    EXPECT_EQ("old\n", read_file(file)) << second_link;
    out.commit();
    EXPECT_EQ("new\n", read_file(file)) << second_link;
    if (second_link) {
      // The twin shows the new text only if the shared inode was rewritten; a rename would leave
      // it the old text.
      EXPECT_EQ("new\n", read_file(twin));
      ASSERT_EQ(0, unlink(twin.c_str()));
    }
    EXPECT_EQ(1, entries_in_dir()) << second_link;
  }
}

TEST_F(FileReplacementTest, NewFileGetsTheModeTheUmaskLeaves) {
  for (mode_t mask : {mode_t(022), mode_t(077)}) {
    mode_t old_mask = umask(mask);
    FileReplacement out;
    std::string error = out.open(file, ReplaceOptions());
    if (error.empty()) out.commit();
    // The umask belongs to the whole process, so it is restored before an assertion can leave the
    // test.
    umask(old_mask);
    EXPECT_EQ("", error);
    struct stat info;
    ASSERT_EQ(0, stat(file.c_str(), &info));
    // Mask 022 leaves 0644, mask 077 leaves 0600.
    EXPECT_EQ(0666u & ~mask, info.st_mode & 07777) << mask;
    ASSERT_EQ(0, unlink(file.c_str()));
  }
}

TEST_F(FileReplacementTest, FilesThatCannotBeWrittenEitherWay) {
  ASSERT_EQ(0, mkdir(file.c_str(), 0700));
  FileReplacement out;
  EXPECT_EQ("Is a directory", out.open(file, ReplaceOptions()));
  EXPECT_EQ("No such file or directory", out.open(dir + "/missing/out.txt", ReplaceOptions()));
  std::string loop = dir + "/loop";
  ASSERT_EQ(0, symlink("loop", loop.c_str()));
  EXPECT_EQ("Too many levels of symbolic links", out.open(loop, ReplaceOptions()));
  // A name ending in "/" never names a file, also where none exists yet;
  // no temporary file is made in the directory.
  EXPECT_EQ("Is a directory", out.open(dir + "/", ReplaceOptions()));
  EXPECT_EQ("Is a directory", out.open(dir + "/new/", ReplaceOptions()));
  EXPECT_EQ("Is a directory", out.open(file + "/", ReplaceOptions()));
  EXPECT_EQ(2, entries_in_dir());
}

// A link that another user planted is refused, or where the caller asks,
// replaced by a regular file; what it leads to is never written.
TEST_F(FileReplacementTest, LinkOfAnotherUserLeadsNowhere) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give the link another owner";
  std::string victim = dir + "/victim.txt";
  write_file(victim, "victim's\n");
  ASSERT_EQ(0, symlink(victim.c_str(), file.c_str()));
  ASSERT_EQ(0, lchown(file.c_str(), 65534, 65534));
  FileReplacement out;
  EXPECT_EQ("a symbolic link of another user, not followed", out.open(file, ReplaceOptions()));
  ReplaceOptions replace;
  replace.replace_untrusted_link = true;
  ASSERT_EQ("", out.open(file, replace));
  out << "new\n";
  out.commit();
  EXPECT_EQ("victim's\n", read_file(victim));
  EXPECT_EQ("new\n", read_file(file));
  struct stat info;
  ASSERT_EQ(0, lstat(file.c_str(), &info));
  EXPECT_TRUE(S_ISREG(info.st_mode));
}

// A special file gets the text as the stream is flushed, as standard output
// would: a reader of a FIFO sees each flushed line at once.
TEST_F(FileReplacementTest, FifoGetsEveryFlushAtOnce) {
  ASSERT_EQ(0, mkfifo(file.c_str(), 0600));
  // The reader comes first, because opening a FIFO for writing waits for one or fails; O_NONBLOCK
  // lets this open return at once.
  int reader = open(file.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_LE(0, reader);
  FileReplacement out;
  ASSERT_EQ("", out.open(file, ReplaceOptions()));
  EXPECT_TRUE(out.direct());
  out << "first\n" << std::flush;
  char chunk[64];
  struct pollfd ready = {reader, POLLIN, 0};
  // The five-second limit turns a missing flush into a failure instead of a hang.
  ASSERT_EQ(1, poll(&ready, 1, 5000));
  ssize_t n = read(reader, chunk, sizeof chunk);
  EXPECT_EQ("first\n", std::string(chunk, n > 0 ? static_cast<size_t>(n) : 0));
  out.commit();
  close(reader);
  struct stat info;
  ASSERT_EQ(0, lstat(file.c_str(), &info));
  // A rename would have put a regular file in the FIFO's place.
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// A file written in place without its old text at hand (here: another
// user's, in a directory that user may not write, under a file-size limit
// below its size) is read first, so that a write stopped at the limit puts
// its old text back.
TEST_F(FileReplacementTest, FailedInPlaceWriteOfAnOutputFileWritesTheOldTextBack) {
  ASSERT_EQ(0, chmod(dir.c_str(), 0755));
  const std::string old_text(3000, 'o');
  write_file(file, old_text);
  ASSERT_EQ(0, chown(file.c_str(), kNobody, kNobody));
  std::string message = as_nobody([&] {
    FileReplacement out;
    ReplaceOptions options;
    options.text_at_commit = true;
    std::string error = out.open(file, options);
    if (!error.empty()) return error;
    struct rlimit small = {2000, RLIM_INFINITY};
    signal(SIGXFSZ, SIG_IGN);
    if (setrlimit(RLIMIT_FSIZE, &small) != 0) return std::string("setrlimit failed");
    try {
      out.commit_text([](std::ostream& text) { text << std::string(2500, 'n'); });
      return std::string("committed");
    } catch (const std::runtime_error& e) {
      return std::string(e.what());
    }
  });
  EXPECT_EQ("Error writing " + file + ": File too large; its old text was written back", message);
  EXPECT_EQ(old_text, read_file(file));
  EXPECT_EQ(1, entries_in_dir());
}

}  // namespace
