/*
 * Checks how walk_path resolves names against real files and links in a scratch directory. A
 * fixture helper turns the outcome of a walk into a short string, so that tables of cases can
 * compare found entries, missing ones and error texts alike. Cases that need links of more than
 * one owner run only as root and are skipped otherwise. The last test passes walked paths through
 * place_of to same_place, which decides whether two names mean one place.
 */
#include "path-walk.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "scratch-dir.h"
#include "scratch-files.h"
#include "unprivileged.h"

namespace {

class PathWalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file(path("mine.txt"), "mine\n");
    ASSERT_EQ(0, mkdir(path("sub").c_str(), 0755));
  }
  std::string path(const std::string& name) { return dir + "/" + name; }
  // A link that another user (nobody) planted.
  void plant(const std::string& target, const std::string& name) {
    ASSERT_EQ(0, symlink(target.c_str(), path(name).c_str()));
    // lchown changes the owner of the link itself; chown would follow the link and change its
    // target, or fail on a dangling one. Giving a file to another user needs root.
    ASSERT_EQ(0, lchown(path(name).c_str(), kNobody, kNobody));
  }
  // Where name leads, as "<directory entry> <type>", or the error text.
  std::string walk(const std::string& name, UntrustedLink untrusted = UntrustedLink::kRefuse) {
    WalkedPath walked;
    std::string error = walk_path(name, untrusted, &walked);
    if (!error.empty()) return error;
    // The scratch directory is left out, so a case can expect "mine.txt file". Any other directory
    // is shown as walked, such as dir + "/sub/..", where the ".." stays in the text.
    std::string shown = walked.directory == dir ? "" : walked.directory + " ";
    shown += walked.base;
    // A missing last entry is no error: the walk still gives its directory and name, but no
    // descriptor. This check therefore comes before those of the file type.
    if (walked.fd < 0) return shown + " missing";
    if (S_ISLNK(walked.info.st_mode)) return shown + " link";
    if (S_ISDIR(walked.info.st_mode)) return shown + " directory";
    return shown + (S_ISREG(walked.info.st_mode) ? " file" : " other");
  }

  ScratchDir scratch{"path-walk-test"};
  // Bound to scratch.path, so scratch has to stay declared above it: members are initialised in
  // the order of declaration.
  const std::string& dir = scratch.path;
};

TEST_F(PathWalkTest, FollowsOwnLinksAndNamesTheirTarget) {
  // Relative targets count from the directory that holds the link. chain takes two hops to reach
  // mine.txt, here is an absolute link back to the scratch directory, and loop points at itself.
  ASSERT_EQ(0, symlink("mine.txt", path("link").c_str()));
  ASSERT_EQ(0, symlink("link", path("chain").c_str()));
  ASSERT_EQ(0, symlink("missing.txt", path("dangling").c_str()));
  ASSERT_EQ(0, symlink(dir.c_str(), path("here").c_str()));
  ASSERT_EQ(0, symlink("loop", path("loop").c_str()));
  struct Case {
    std::string name;
    std::string walked;
  } cases[] = {
      {path("mine.txt"), "mine.txt file"},
      {path("link"), "mine.txt file"},
      {path("chain"), "mine.txt file"},
      {path("dangling"), "missing.txt missing"},
      {path("here/sub/../mine.txt"), dir + "/sub/.. mine.txt file"},
      {path("here/new.txt"), "new.txt missing"},
      {path("loop"), "Too many levels of symbolic links"},
      {path("nodir/new.txt"), "No such file or directory"},
      {path("mine.txt/x"), "Not a directory"},
      // The entry walked to is a file: a trailing "/" never names one.
      {path("sub/"), "Is a directory"},
      {path("new/"), "Is a directory"},
      {path("mine.txt/"), "Not a directory"},
      {"/", "Is a directory"},
      {"", "No such file or directory"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.walked, walk(c.name)) << c.name;
}

// Another user's link is followed only to that user's own file; any other
// (to root's file, dangling, or a directory on the way) leads nowhere.
TEST_F(PathWalkTest, LinksOfAnotherUserLeadOnlyToThatUsersFiles) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give links another owner";
  write_file(path("theirs.txt"), "theirs\n");
  ASSERT_EQ(0, chown(path("theirs.txt").c_str(), kNobody, kNobody));
  plant("mine.txt", "to-mine");
  plant("theirs.txt", "to-theirs");
  plant("missing.txt", "dangling");
  plant(dir, "dir");
  // This link belongs to root, so the walk follows it and only then meets the planted one. Both
  // modes refuse that.
  ASSERT_EQ(0, symlink("to-mine", path("own-to-planted").c_str()));
  struct Case {
    std::string name;
    std::string refused;
    std::string stopped;  // with UntrustedLink::kStopAtLast
  } cases[] = {
      {path("to-mine"), kUntrustedLinkText, "to-mine link"},
      {path("to-theirs"), "theirs.txt file", "theirs.txt file"},
      {path("dangling"), kUntrustedLinkText, "dangling link"},
      {path("dir/mine.txt"), kUntrustedLinkText, kUntrustedLinkText},
      {path("dir/"), kUntrustedLinkText, kUntrustedLinkText},
      {path("own-to-planted"), kUntrustedLinkText, kUntrustedLinkText},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.refused, walk(c.name)) << c.name;
    // kStopAtLast yields the link itself only where the given name ends in it, as with to-mine. A
    // link on the way, as in dir/mine.txt or dir/, is refused as before.
    EXPECT_EQ(c.stopped, walk(c.name, UntrustedLink::kStopAtLast)) << c.name;
  }
}

// For an ordinary user, root's links are as trusted as its own.
TEST_F(PathWalkTest, RootsLinksAreFollowedForOtherUsers) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  // The other user needs search permission on the directory to reach the link at all.
  ASSERT_EQ(0, chmod(dir.c_str(), 0755));
  ASSERT_EQ(0, symlink("mine.txt", path("roots").c_str()));
  EXPECT_EQ("mine.txt file", as_nobody([&] { return walk(path("roots")); }));
}

// A pipe's /proc link has no path to walk; the kernel follows it.
TEST_F(PathWalkTest, ProcLinkToAPipeIsFollowedByTheKernel) {
  int ends[2];
  ASSERT_EQ(0, pipe(ends));
  WalkedPath walked;
  // Such a link reads like "pipe:[123]", which names no entry in the file system. The pipe end
  // must stay open during the walk, since its /proc entry disappears with it.
  std::string name = "/proc/self/fd/" + std::to_string(ends[1]);
  EXPECT_EQ("", walk_path(name, UntrustedLink::kRefuse, &walked));
  EXPECT_TRUE(walked.kernel_link);
  EXPECT_TRUE(walked.fd >= 0 && S_ISFIFO(walked.info.st_mode));
  close(ends[0]);
  close(ends[1]);
}

TEST_F(PathWalkTest, SamePlaceByDirectoryAndNameOrByFile) {
  // A hard link gives one file two names, so only the comparison by file can match them.
  ASSERT_EQ(0, link(path("mine.txt").c_str(), path("twin.txt").c_str()));
  ASSERT_EQ(0, symlink("sub", path("sublink").c_str()));
  struct Case {
    std::string a, b;
    bool same;
  } cases[] = {
      {path("new.txt"), path("sub/../new.txt"), true},
      {path("sub/new.txt"), path("sublink/new.txt"), true},
      {path("mine.txt"), path("twin.txt"), true},
      {path("new.txt"), path("sub/new.txt"), false},
      {path("mine.txt"), path("new.txt"), false},
  };
  for (const Case& c : cases) {
    WalkedPath a, b;
    ASSERT_EQ("", walk_path(c.a, UntrustedLink::kRefuse, &a)) << c.a;
    ASSERT_EQ("", walk_path(c.b, UntrustedLink::kRefuse, &b)) << c.b;
    Place place_a, place_b;
    // A missing entry has a place too. That is how new.txt matches sub/../new.txt, while
    // sub/new.txt, the same name in another directory, does not.
    ASSERT_TRUE(place_of(a, &place_a) && place_of(b, &place_b));
    EXPECT_EQ(c.same, same_place(place_a, place_b)) << c.a << " " << c.b;
  }
}

}  // namespace
