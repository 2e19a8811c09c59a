#include "write-back.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "scratch-dir.h"
#include "scratch-files.h"
#include "unprivileged.h"

namespace {

// Writes buffer back over name as the driver does, with the bytes read now.
void write_back(const std::string& name, const FileIdentity& identity, const LineBuffer& buffer) {
  ReadDocument read;
  read.identity = identity;
  if (identity.regular) read.bytes = read_file(name);
  WriteBack back(name, read, buffer);
  back.commit();
}

class WriteBackTest : public ::testing::Test {
 protected:
  int entries_in_dir() { return static_cast<int>(entries_in(dir).size()); }
  FileIdentity identity(const std::string& path) {
    FileIdentity id;
    EXPECT_TRUE(identify_path(path, &id)) << path;
    return id;
  }
  struct stat status(const std::string& path) {
    struct stat info;
    EXPECT_EQ(0, lstat(path.c_str(), &info)) << path;
    return info;
  }
  // The message write_back throws, or "" when it succeeds.
  std::string attempt(const std::string& name, const FileIdentity& read,
                      const LineBuffer& buffer) {
    try {
      write_back(name, read, buffer);
      return "";
    } catch (const std::runtime_error& e) {
      return e.what();
    }
  }
  // attempt under a file-size limit (standing in for a full disk), with
  // the signal that the limit raises ignored, so that the write fails.
  std::string attempt_within(rlim_t size_limit, const std::string& name,
                             const LineBuffer& buffer) {
    FileIdentity read = identity(name);
    struct rlimit old_limit;
    if (getrlimit(RLIMIT_FSIZE, &old_limit) != 0) return "getrlimit failed";
    struct rlimit small = old_limit;
    small.rlim_cur = size_limit;
    void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);
    if (setrlimit(RLIMIT_FSIZE, &small) != 0) return "setrlimit failed";
    std::string message = attempt(name, read, buffer);
    setrlimit(RLIMIT_FSIZE, &old_limit);
    signal(SIGXFSZ, old_handler);
    return message;
  }
  std::string attempt_as_nobody(const std::string& name, const LineBuffer& buffer) {
    FileIdentity read = identity(name);
    return as_nobody([&] { return attempt(name, read, buffer); });
  }
  // Lets nobody reach files in the scratch directory, which mkdtemp makes
  // private to root.
  void open_scratch_to_nobody() { ASSERT_EQ(0, chmod(dir.c_str(), 0755)); }

  LineBuffer new_lines() {
    LineBuffer buffer;
    buffer.lines = {"new", "lines"};
    return buffer;
  }

  ScratchDir scratch{"write-back-test"};
  const std::string& dir = scratch.path;
};

TEST_F(WriteBackTest, ReplacesTheDocumentKeepingItsModeAndLinks) {
  std::string doc = dir + "/doc.tex";
  write_file(doc, "old\n");
  ASSERT_EQ(0, chmod(doc.c_str(), 0640));
  std::string link = dir + "/link.tex";
  ASSERT_EQ(0, symlink("doc.tex", link.c_str()));

  LineBuffer buffer;
  buffer.lines = {"new", "lines"};
  buffer.crlf = true;
  write_back(link, identity(link), buffer);

  EXPECT_EQ("new\r\nlines\r\n", read_file(doc));
  struct stat info;
  ASSERT_EQ(0, lstat(link.c_str(), &info));
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  ASSERT_EQ(0, stat(doc.c_str(), &info));
  EXPECT_EQ(0640u, info.st_mode & 07777);
  EXPECT_EQ(2, entries_in_dir());

  // A name at the length limit still leaves room for the temporary name.
  std::string longest = dir + "/" + std::string(251, 'n') + ".tex";
  write_file(longest, "old\n");
  write_back(longest, identity(longest), buffer);
  EXPECT_EQ("new\r\nlines\r\n", read_file(longest));
  EXPECT_EQ(3, entries_in_dir());
}

// A write that fails part-way (here: the file-size limit) must leave the
// document as it was and no temporary file behind.
TEST_F(WriteBackTest, FailedWriteLeavesTheDocumentUntouched) {
  std::string doc = dir + "/doc.tex";
  write_file(doc, "precious\n");
  LineBuffer buffer;
  buffer.lines.assign(100, std::string(100, 'x'));

  std::string message = attempt_within(1000, doc, buffer);

  EXPECT_EQ("Error writing " + doc + ": File too large", message);
  EXPECT_EQ("precious\n", read_file(doc));
  EXPECT_EQ(1, entries_in_dir());
}

TEST_F(WriteBackTest, ReadOnlyDocumentIsNotReplaced) {
  std::string doc = dir + "/doc.tex";
  write_file(doc, "kept\n");
  ASSERT_EQ(0, chmod(doc.c_str(), 0444));
  ASSERT_EQ(0, chmod(dir.c_str(), 0777));  // the directory itself is writable
  LineBuffer buffer;
  buffer.lines = {"new"};
  EXPECT_EQ("Error writing " + doc + ": Permission denied", attempt_as_nobody(doc, buffer));
  EXPECT_EQ("kept\n", read_file(doc));
  EXPECT_EQ(1, entries_in_dir());
}

TEST_F(WriteBackTest, MissingDocumentIsAnError) {
  std::string doc = dir + "/gone.tex";
  EXPECT_EQ("Error writing " + doc + ": No such file or directory",
            attempt(doc, FileIdentity(), new_lines()));
  EXPECT_EQ(0, entries_in_dir());
}

// The name was swapped while the document was processed: for a link to
// another file (the victim) or for another file.  The victim is a single
// link (written by rename) or has a second link (written in place); either
// way nothing is written.
TEST_F(WriteBackTest, DocumentReplacedWhileProcessedIsNotWritten) {
  struct Case {
    const char* what;
    bool by_link;
    bool victim_has_second_link;
  } cases[] = {
      {"link, rename", true, false},
      {"link, in place", true, true},
      {"other file, rename", false, false},
      {"other file, in place", false, true},
  };
  for (const Case& c : cases) {
    ScratchDir case_dir{"write-back-swap"};
    std::string doc = case_dir.path + "/doc.tex";
    std::string victim = case_dir.path + "/victim";
    write_file(doc, "read\n");
    write_file(victim, "victim's\n");
    if (c.victim_has_second_link) {
      ASSERT_EQ(0, link(victim.c_str(), (victim + "2").c_str()));
    }
    FileIdentity read = identity(doc);
    ASSERT_EQ(0, rename(doc.c_str(), (doc + ".moved").c_str()));
    if (c.by_link) {
      ASSERT_EQ(0, symlink(victim.c_str(), doc.c_str()));
    } else {
      ASSERT_EQ(0, rename(victim.c_str(), doc.c_str()));
      victim = doc;
    }
    std::vector<std::string> before = entries_in(case_dir.path);

    EXPECT_EQ("Error writing " + doc + ": the document was replaced while it was processed",
              attempt(doc, read, new_lines()))
        << c.what;
    EXPECT_EQ("victim's\n", read_file(victim)) << c.what;
    EXPECT_EQ("read\n", read_file(doc + ".moved")) << c.what;
    EXPECT_EQ(before.size(), entries_in(case_dir.path).size()) << c.what;
  }
}

// Processing another user's document as root leaves it theirs, with its
// set-id bit, which changing the owner alone would clear.
TEST_F(WriteBackTest, KeepsOwnerGroupAndMode) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give the document another owner";
  std::string doc = dir + "/doc.tex";
  write_file(doc, "old\n");
  ASSERT_EQ(0, chown(doc.c_str(), kNobody, kNobody));
  ASSERT_EQ(0, chmod(doc.c_str(), 02750));

  write_back(doc, identity(doc), new_lines());
  struct stat info = status(doc);
  EXPECT_EQ("new\nlines\n", read_file(doc));
  EXPECT_EQ(kNobody, info.st_uid);
  EXPECT_EQ(kNobody, info.st_gid);
  EXPECT_EQ(02750u, info.st_mode & 07777);
  EXPECT_EQ(1, entries_in_dir());
}

TEST_F(WriteBackTest, HardLinkedDocumentStaysOneFile) {
  std::string doc = dir + "/doc.tex";
  std::string other = dir + "/other.tex";
  write_file(doc, "old\n");
  ASSERT_EQ(0, link(doc.c_str(), other.c_str()));
  ino_t inode = status(doc).st_ino;

  write_back(doc, identity(doc), new_lines());
  EXPECT_EQ("new\nlines\n", read_file(doc));
  EXPECT_EQ("new\nlines\n", read_file(other));
  EXPECT_EQ(inode, status(doc).st_ino);
  EXPECT_EQ(2u, status(doc).st_nlink);
  EXPECT_EQ(2, entries_in_dir());  // the backup is gone
}

TEST_F(WriteBackTest, FifoIsWrittenDirectly) {
  std::string fifo = dir + "/doc.tex";
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  // The reader comes first, so that opening the FIFO to write does not wait.
  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_LE(0, reader);
  std::string message = attempt(fifo, identity(fifo), new_lines());
  std::string received;
  char chunk[256];
  struct pollfd ready = {reader, POLLIN, 0};
  while (received.size() < 10 && poll(&ready, 1, 5000) > 0) {
    ssize_t n = read(reader, chunk, sizeof chunk);
    if (n <= 0) break;
    received.append(chunk, static_cast<size_t>(n));
  }
  close(reader);
  EXPECT_EQ("", message);
  EXPECT_EQ("new\nlines\n", received);
  EXPECT_TRUE(S_ISFIFO(status(fifo).st_mode));
  EXPECT_EQ(1, entries_in_dir());
}

TEST_F(WriteBackTest, DeviceIsWrittenDirectly) {
  struct statvfs mount;
  ASSERT_EQ(0, statvfs(dir.c_str(), &mount));
  if (mount.f_flag & ST_NODEV) GTEST_SKIP() << dir << " is mounted nodev: device nodes do not open";
  std::string node = dir + "/doc.tex";
  // The null device's numbers: whatever is written to it goes nowhere.
  if (mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
    GTEST_SKIP() << "mknod: " << std::strerror(errno);
  }
  struct stat before = status(node);
  EXPECT_EQ("", attempt(node, identity(node), new_lines()));
  struct stat after = status(node);
  EXPECT_TRUE(S_ISCHR(after.st_mode));
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(before.st_rdev, after.st_rdev);
  EXPECT_EQ(before.st_mode, after.st_mode);
  EXPECT_EQ(1, entries_in_dir());
}

// A directory one may not write leaves no room for a temporary file, but
// the document itself is the user's to write.
TEST_F(WriteBackTest, WritableDocumentInReadOnlyDirectoryIsWrittenInPlace) {
  open_scratch_to_nobody();
  std::string locked = dir + "/locked";
  ASSERT_EQ(0, mkdir(locked.c_str(), 0755));
  std::string doc = locked + "/doc.tex";
  write_file(doc, "old\n");
  ASSERT_EQ(0, chown(doc.c_str(), kNobody, kNobody));
  EXPECT_EQ("", attempt_as_nobody(doc, new_lines()));
  EXPECT_EQ("new\nlines\n", read_file(doc));
  EXPECT_EQ(1u, entries_in(locked).size());
}

// An ordinary user may write root's shared document but not give a new
// file root's ownership: the document is written in place and stays root's.
TEST_F(WriteBackTest, DocumentWhoseOwnerCannotBeKeptIsWrittenInPlace) {
  open_scratch_to_nobody();
  std::string shared = dir + "/shared";
  ASSERT_EQ(0, mkdir(shared.c_str(), 0777));
  ASSERT_EQ(0, chmod(shared.c_str(), 0777));
  std::string doc = shared + "/doc.tex";
  write_file(doc, "old\n");
  ASSERT_EQ(0, chmod(doc.c_str(), 0666));
  struct stat before = status(doc);

  EXPECT_EQ("", attempt_as_nobody(doc, new_lines()));
  struct stat after = status(doc);
  EXPECT_EQ("new\nlines\n", read_file(doc));
  EXPECT_EQ(before.st_uid, after.st_uid);
  EXPECT_EQ(before.st_gid, after.st_gid);
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(0666u, after.st_mode & 07777);
  EXPECT_EQ(1u, entries_in(shared).size());  // no temporary file, no backup
}

// An ordinary user's document in a directory that user may not write is
// written in place, here under a file-size limit.  Where the new text needs
// more room than the limit leaves, nothing is written; where the file is
// larger than the limit already, the write stops at the limit and the old
// text is written back.  Either way the document holds its old text, byte
// for byte.
TEST_F(WriteBackTest, FailedInPlaceWriteLeavesTheOldText) {
  open_scratch_to_nobody();
  struct Case {
    size_t old_size;
    size_t new_lines;  // of 99 characters and a line end
    const char* ending;
  } cases[] = {
      {500, 50, ""},
      {3000, 25, "; its old text was written back"},
  };
  for (const Case& c : cases) {
    std::string locked = dir + "/locked";
    ASSERT_EQ(0, mkdir(locked.c_str(), 0755));
    std::string doc = locked + "/doc.tex";
    std::string old_text;
    for (size_t i = 0; i < c.old_size; ++i) old_text += i % 50 == 49 ? '\r' : 'o';
    write_file(doc, old_text);
    ASSERT_EQ(0, chown(doc.c_str(), kNobody, kNobody));
    LineBuffer buffer;
    buffer.lines.assign(c.new_lines, std::string(99, 'x'));

    std::string message = as_nobody([&] { return attempt_within(2000, doc, buffer); });

    EXPECT_EQ("Error writing " + doc + ": File too large" + c.ending, message);
    EXPECT_EQ(old_text, read_file(doc)) << c.old_size;
    EXPECT_EQ(1u, entries_in(locked).size()) << c.old_size;
    ASSERT_EQ(0, std::system(("rm -r '" + locked + "'").c_str()));
  }
}

// The document is edited in place after it was read: appended to, or
// overwritten with as many bytes and its modification time set back (only
// the change time tells).  Found when the write-back starts or just before
// it commits, by rename or in place: nothing is written.
TEST_F(WriteBackTest, DocumentChangedWhileProcessedIsNotWritten) {
  struct Edit {
    const char* what;
    bool same_size;
  } edits[] = {{"appended", false}, {"overwritten, time set back", true}};
  for (const Edit& edit : edits) {
    for (bool in_place : {false, true}) {
      for (bool after_open : {false, true}) {
        ScratchDir case_dir{"write-back-edit"};
        std::string doc = case_dir.path + "/doc.tex";
        write_file(doc, "read\n");
        if (in_place) {
          ASSERT_EQ(0, link(doc.c_str(), (doc + ".twin").c_str()));
        }
        ReadDocument read;
        read.identity = identity(doc);
        read.bytes = read_file(doc);
        std::string edited = edit.same_size ? "edit\n" : "read\nmore\n";
        auto change = [&] {
          write_file(doc, edited);
          if (edit.same_size) {
            struct timespec times[2] = {read.identity.modified, read.identity.modified};
            ASSERT_EQ(0, utimensat(AT_FDCWD, doc.c_str(), times, 0));
          }
        };
        std::string message;
        try {
          if (!after_open) change();
          LineBuffer buffer = new_lines();
          WriteBack back(doc, read, buffer);
          if (after_open) change();
          back.commit();
        } catch (const std::runtime_error& e) {
          message = e.what();
        }
        const std::string where = std::string(edit.what) + (in_place ? ", in place" : "") +
                                  (after_open ? ", after open" : "");
        EXPECT_EQ("Error writing " + doc + ": the document was changed while it was processed",
                  message)
            << where;
        EXPECT_EQ(edited, read_file(doc)) << where;
        EXPECT_EQ(in_place ? 2u : 1u, entries_in(case_dir.path).size()) << where;
      }
    }
  }
}

// Extended attributes survive the rename: a user attribute and a POSIX ACL
// (user::rw-, user:nobody:r--, group::r--, mask::r--, other::---), without
// which the mode's group bits would become real group bits.
TEST_F(WriteBackTest, KeepsExtendedAttributes) {
  const unsigned char acl[] = {
      2, 0, 0, 0,                                   // version
      1, 0, 6, 0, 0xff, 0xff, 0xff, 0xff,           // user::rw-
      2, 0, 4, 0, 0xfe, 0xff, 0, 0,                 // user:65534:r--
      4, 0, 4, 0, 0xff, 0xff, 0xff, 0xff,           // group::r--
      0x10, 0, 4, 0, 0xff, 0xff, 0xff, 0xff,        // mask::r--
      0x20, 0, 0, 0, 0xff, 0xff, 0xff, 0xff,        // other::---
  };
  struct Attribute {
    const char* name;
    std::string value;
  } attributes[] = {
      {"user.docweave-test", "a note"},
      {"system.posix_acl_access", std::string(reinterpret_cast<const char*>(acl), sizeof acl)},
  };
  for (const Attribute& attribute : attributes) {
    ScratchDir case_dir{"write-back-xattr"};
    std::string doc = case_dir.path + "/doc.tex";
    write_file(doc, "old\n");
    ASSERT_EQ(0, chmod(doc.c_str(), 0640));
    if (setxattr(doc.c_str(), attribute.name, attribute.value.data(), attribute.value.size(),
                 0) != 0) {
      const std::string reason = std::string("the file system of /tmp refuses ") +
                                 attribute.name + ": " + std::strerror(errno);
      // Without user attributes there is nothing to test; an ACL alone may
      // be refused where user attributes are not.
      if (std::string(attribute.name).compare(0, 5, "user.") == 0) GTEST_SKIP() << reason;
      std::cout << "skipped: " << reason << "\n";
      continue;
    }
    ino_t inode = status(doc).st_ino;

    write_back(doc, identity(doc), new_lines());

    EXPECT_EQ("new\nlines\n", read_file(doc));
    EXPECT_NE(inode, status(doc).st_ino) << "not replaced by rename";
    std::vector<char> value(256);
    ssize_t size = getxattr(doc.c_str(), attribute.name, value.data(), value.size());
    ASSERT_LE(0, size) << attribute.name << ": " << std::strerror(errno);
    EXPECT_EQ(attribute.value, std::string(value.data(), static_cast<size_t>(size)))
        << attribute.name;
    EXPECT_EQ(0640u, status(doc).st_mode & 07777) << attribute.name;
    EXPECT_EQ(1u, entries_in(case_dir.path).size());
  }
}

}  // namespace
