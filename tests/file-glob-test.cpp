/*
 * Runs FileGlob against real files in a scratch directory and checks which names it stores, in
 * what order and with what result code. A case creates its files, builds a glob with some flags,
 * calls add() and compares the list read back through names() with a literal one. That list shows
 * the scratch path as "R", so the expectations do not depend on where the directory lies. Two
 * cases go below add() and call append_entry() and compare_entries() directly, to see buffer
 * growth and ordering.
 */
#include "file-glob.h"
#include "scratch-dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

const int kImporterFlags = FILEGLOB_KEEP_UNMATCHED | FILEGLOB_SKIP_DOTS;

class FileGlobTest : public ::testing::Test {
 protected:
  void touch(const std::string& relative) { std::ofstream(root + "/" + relative) << "x\n"; }
  void make_dir(const std::string& relative) {
    // ASSERT_EQ returns from make_dir() only; the calling test goes on after a failure.
    ASSERT_EQ(0, mkdir((root + "/" + relative).c_str(), 0755));
  }
  // The stored names, with the test directory shown as "R".
  std::vector<std::string> names(FileGlob& glob) {
    std::vector<std::string> out;
    char** files = glob.files();
    for (int i = 0; i < glob.file_count(); ++i) {
      std::string name = files[i];
      // Only a leading root is replaced; a name from elsewhere stays as stored.
      if (name.compare(0, root.size(), root) == 0) name = "R" + name.substr(root.size());
      out.push_back(name);
    }
    return out;
  }

  // Must stay declared before root, which refers to its path member: members are initialized in
  // declaration order.
  ScratchDir scratch{"file-glob-test"};
  const std::string& root = scratch.path;
};

using Names = std::vector<std::string>;

TEST_F(FileGlobTest, WildcardNamesSortedCaseInsensitivelyWithTheirDirectory) {
  make_dir("data");
  for (const char* f : {"c.txt", "B.txt", "a.txt", "d.log", "ab.txt"}) touch(std::string("data/") + f);
  FileGlob glob(kImporterFlags);
  EXPECT_EQ(FILEGLOB_OK, glob.add((root + "/data/*.txt").c_str()));
  // Byte order would put B.txt first ('B' is 0x42, 'a' is 0x61); with case ignored it falls
  // between ab.txt and c.txt.
  EXPECT_EQ((Names{"R/data/a.txt", "R/data/ab.txt", "R/data/B.txt", "R/data/c.txt"}), names(glob));

  FileGlob one_char(kImporterFlags);
  EXPECT_EQ(FILEGLOB_OK, one_char.add((root + "/data/?.txt").c_str()));
  EXPECT_EQ((Names{"R/data/a.txt", "R/data/B.txt", "R/data/c.txt"}), names(one_char));
}

TEST_F(FileGlobTest, PlainNamesAndUnmatchedPatterns) {
  touch("here.txt");
  std::string missing = root + "/missing.txt";
  std::string unmatched = root + "/*.none";
  struct Row {
    int flags;
    std::string pattern;
    int result;
    Names stored;
  };
  // With FILEGLOB_KEEP_UNMATCHED a missing plain name counts as found, while a pattern without
  // matches is stored but still returns FILEGLOB_NO_MATCH. A directory part that is absent, or is
  // a plain file, gives FILEGLOB_FIND_FAILED and stores nothing even with that flag.
  const Row rows[] = {
      {kImporterFlags, root + "/here.txt", FILEGLOB_OK, {"R/here.txt"}},
      {0, root + "/here.txt", FILEGLOB_OK, {"R/here.txt"}},
      {kImporterFlags, missing, FILEGLOB_OK, {"R/missing.txt"}},
      {0, missing, FILEGLOB_NO_MATCH, {}},
      // Stored as written: the directory part appears once.
      {kImporterFlags, unmatched, FILEGLOB_NO_MATCH, {"R/*.none"}},
      {0, unmatched, FILEGLOB_NO_MATCH, {}},
      {kImporterFlags, root + "/no-such-dir/*.txt", FILEGLOB_FIND_FAILED, {}},
      {kImporterFlags, root + "/here.txt/*", FILEGLOB_FIND_FAILED, {}},
  };
  for (const Row& row : rows) {
    FileGlob glob(row.flags);
    EXPECT_EQ(row.result, glob.add(row.pattern.c_str())) << row.pattern;
    EXPECT_EQ(row.stored, names(glob)) << row.pattern;
  }
}

TEST_F(FileGlobTest, DirectoryFilters) {
  make_dir("sub");
  touch("file");
  std::string all = root + "/*";
  struct Row {
    int flags;
    Names stored;
  };
  // "." and ".." count as directories, so FILEGLOB_FILES_ONLY drops them without
  // FILEGLOB_SKIP_DOTS.
  const Row rows[] = {
      {FILEGLOB_SKIP_DOTS, {"R/file", "R/sub"}},
      {0, {"R/.", "R/..", "R/file", "R/sub"}},
      {FILEGLOB_SKIP_DOTS | FILEGLOB_DIR_SUFFIX, {"R/file", "R/sub/"}},
      {FILEGLOB_DIRS_ONLY | FILEGLOB_SKIP_DOTS, {"R/sub"}},
      {FILEGLOB_FILES_ONLY, {"R/file"}},
  };
  for (const Row& row : rows) {
    FileGlob glob(row.flags);
    EXPECT_EQ(FILEGLOB_OK, glob.add(all.c_str())) << row.flags;
    EXPECT_EQ(row.stored, names(glob)) << row.flags;
  }

  // A plain "." is a directory too, and skipped.
  FileGlob dot(kImporterFlags);
  EXPECT_EQ(FILEGLOB_OK, dot.add("."));
  EXPECT_EQ(0, dot.file_count());
}

TEST_F(FileGlobTest, EachAddSortsOnlyItsOwnNamesUnlessSortAll) {
  for (const char* f : {"b1", "a1", "b2", "a2"}) touch(f);
  FileGlob groups(kImporterFlags);
  EXPECT_EQ(FILEGLOB_OK, groups.add((root + "/zz-plain").c_str()));
  EXPECT_EQ(FILEGLOB_OK, groups.add((root + "/b*").c_str()));
  EXPECT_EQ(FILEGLOB_OK, groups.add((root + "/a*").c_str()));
  // The groups keep the order of the add() calls, though "a1" sorts before "b1".
  EXPECT_EQ((Names{"R/zz-plain", "R/b1", "R/b2", "R/a1", "R/a2"}), names(groups));

  FileGlob all(kImporterFlags | FILEGLOB_SORT_ALL);
  EXPECT_EQ(FILEGLOB_OK, all.add((root + "/zz-plain").c_str()));
  EXPECT_EQ(FILEGLOB_OK, all.add((root + "/b*").c_str()));
  EXPECT_EQ(FILEGLOB_OK, all.add((root + "/a*").c_str()));
  EXPECT_EQ((Names{"R/a1", "R/a2", "R/b1", "R/b2", "R/zz-plain"}), names(all));
}

TEST_F(FileGlobTest, BuffersGrowAsNeeded) {
  FileGlob glob(kImporterFlags);
  for (int i = 0; i < 31; ++i) glob.append_entry(("n" + std::to_string(i)).c_str(), false);
  // 31 names fit in 32 slots; the 32nd name doubles the array although one slot is still free.
  EXPECT_EQ(32, glob.entry_capacity);
  glob.append_entry("n31", false);
  EXPECT_EQ(64, glob.entry_capacity);
  EXPECT_EQ(1024, glob.names_capacity);

  std::string long_name(5000, 'x');
  EXPECT_EQ(FILEGLOB_OK, glob.append_entry(long_name.c_str(), false));
  // The 32 short names take 118 bytes with their terminators and the long one 5001, too many for
  // 4096, so the next power of two is needed.
  EXPECT_EQ(8192, glob.names_capacity);
  ASSERT_EQ(33, glob.file_count());
  EXPECT_STREQ("n0", glob.files()[0]);
  EXPECT_STREQ("n31", glob.files()[31]);
  EXPECT_EQ(long_name, glob.files()[32]);
}

// A directory of many long names, found through a long path: nothing is cut
// short and nothing is written past a buffer.
TEST_F(FileGlobTest, LongPathsAndManyMatches) {
  std::string deep;
  for (int i = 0; i < 3; ++i) {
    deep += (i ? "/" : "") + std::string(120, static_cast<char>('a' + i));
    make_dir(deep);
  }
  Names expected;
  for (int i = 0; i < 70; ++i) {
    // Padding the number to two digits makes creation order the sorted order, so expected needs no
    // sort.
    std::string name = "file-" + std::string(100, 'q') + (i < 10 ? "0" : "") + std::to_string(i);
    touch(deep + "/" + name);
    expected.push_back("R/" + deep + "/" + name);
  }
  FileGlob glob(kImporterFlags);
  EXPECT_EQ(FILEGLOB_OK, glob.add((root + "/" + deep + "/file-*").c_str()));
  EXPECT_EQ(expected, names(glob));
}

TEST(FileGlob, CompareEntriesPutsEmptySlotsFirst) {
  FileGlob glob(0);
  glob.append_entry("Beta", false);
  glob.append_entry("alpha", false);
  // The arguments are entry values, not indexes: 0 stands for "Beta", stored first, and -1 for an
  // empty slot. "Beta" is the greater because case is ignored.
  EXPECT_GT(glob.compare_entries(0, glob.entries[1]), 0);
  EXPECT_LT(glob.compare_entries(glob.entries[1], 0), 0);
  EXPECT_EQ(0, glob.compare_entries(-1, -1));
  EXPECT_LT(glob.compare_entries(-1, 0), 0);
  EXPECT_GT(glob.compare_entries(0, -1), 0);
}

}  // namespace
