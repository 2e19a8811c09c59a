/*
 * Feeds small gnuplot scripts to process_gnuplot and checks the edited script in the buffer, the
 * data file beside it, the statements the database received and the log on stderr. A fixture swaps
 * a scripted FakeDatabase into global_connection, so a test enters its results in db before it
 * runs a script. The connection, check_output and selected_ranges are globals shared with the code
 * under test and are put back after each test. Repeated runs within one test share the database
 * and the scratch directory.
 */
#include "gnuplot.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "connection.h"
#include "file-replacement.h"
#include "gnuplot-datafile.h"
#include "gnuplot-fake-database.h"
#include "gnuplot-processor.h"
#include "line-buffer.h"
#include "scratch-dir.h"
#include "scratch-files.h"
#include "unprivileged.h"

namespace {

std::string header(const std::string& document) {
  std::ostringstream out;
  write_data_header(out, document);
  return out.str();
}

// Runs documents of a temporary directory against a scripted database.
class GnuplotTest : public ::testing::Test {
 protected:
  // db lives inside the fixture, so the former pointer must come back in TearDown or
  // global_connection would dangle once the test object is gone.
  void SetUp() override {
    saved = global_connection;
    global_connection = &db;
  }
  void TearDown() override {
    global_connection = saved;
    // Tests set these globals and leave them set; without the reset, check mode or a range
    // selection would leak into the next test of the process.
    check_output = false;
    selected_ranges.clear();
  }

  // Processes the lines, returning what the scan wrote to stderr.
  std::string run(const std::vector<std::string>& lines) {
    buffer.lines = lines;
    testing::internal::CaptureStderr();
    try {
      process_gnuplot(document, buffer);
    } catch (...) {
      // Ends the capture before the exception goes on: GoogleTest allows one stderr capture at a
      // time, so the next run() would abort the program.
      testing::internal::GetCapturedStderr();
      throw;
    }
    return testing::internal::GetCapturedStderr();
  }

  FakeDatabase db;
  SqlDatabase* saved = nullptr;
  LineBuffer buffer;
  // Must stay above document and data_file, whose initialisers read dir.path; members are built in
  // the order of declaration.
  ScratchDir dir{"gnuplot-test"};
  std::string document = dir.path + "/fig.gp";
  std::string data_file = dir.path + "/fig-data.txt";
};

TEST_F(GnuplotTest, DocumentWithoutDirectivesGetsHeaderOnlyDataFile) {
  std::string log = run({"set grid", "plot sin(x)"});
  EXPECT_EQ(log, "");
  EXPECT_EQ(read_file(data_file), header(document));
  EXPECT_EQ(buffer.lines, (std::vector<std::string>{"set grid", "plot sin(x)"}));
}

// A data file that cannot be opened fails the run before any directive.
TEST_F(GnuplotTest, UnopenableDataFileFailsTheRun) {
  ASSERT_EQ(mkdir(data_file.c_str(), 0700), 0);
  // The macro would succeed if it were reached, so the unchanged buffer and the empty statement
  // list show that the failure came first.
  db.results["Q"] = {{"a"}, {{"1"}}};
  try {
    run({"# MACRO Q"});
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(error.what(), "Fatal error opening datafile " + data_file + ": Is a directory");
  }
  EXPECT_EQ(buffer.lines, (std::vector<std::string>{"# MACRO Q"}));
  EXPECT_TRUE(db.statements.empty());
}

TEST_F(GnuplotTest, DataFileThatCannotBeWrittenFailsTheRun) {
  // /dev/full opens normally and fails writes with ENOSPC, so the error arises while writing, not
  // while opening.
  ASSERT_EQ(symlink("/dev/full", data_file.c_str()), 0);
  db.results["P"] = {{"x"}, {{"1"}}};
  try {
    run({"# PLOT P"});
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(error.what(), "Error writing " + data_file + ": No space left on device");
  }
}

// Only a script processed to the end replaces its data file: after a
// failed directive the unchanged script must still find its old data sets.
TEST_F(GnuplotTest, FailedScriptLeavesTheOldDataFile) {
  const std::string old_data = "old data\n";
  std::ofstream(data_file, std::ios::binary) << old_data;
  db.results["P"] = {{"x"}, {{"1"}}};
  // Two blocks succeed before the query without a scripted result throws, so new data exists by
  // then and must be dropped.
  EXPECT_THROW(run({"# PLOT P", "# PLOT P", "# PLOT misspelt"}), std::runtime_error);
  EXPECT_EQ(read_file(data_file), old_data);
  EXPECT_EQ(entries_in(dir.path), std::vector<std::string>{"fig-data.txt"});
}

// The driver commits the data file itself, after the script and before the
// document; until then the old data file stays.
TEST_F(GnuplotTest, PendingDataFileIsWrittenOnlyByItsCommit) {
  std::ofstream(data_file, std::ios::binary) << "old\n";
  buffer.lines = {"# MACRO M"};
  db.results["M"] = {{"n"}, {{"2"}}};
  std::unique_ptr<FileReplacement> pending;
  testing::internal::CaptureStderr();
  // With the third argument the caller receives the finished replacement and decides when the file
  // changes; run() does not pass one, hence the capture by hand.
  process_gnuplot(document, buffer, &pending);
  testing::internal::GetCapturedStderr();
  ASSERT_TRUE(pending != nullptr);
  EXPECT_EQ(read_file(data_file), "old\n");
  pending->commit();
  EXPECT_EQ(read_file(data_file), header(document));
}

// A data-file link that someone else planted (it belongs neither to the
// user nor to its target's owner) is replaced, not followed.
TEST_F(GnuplotTest, ForeignLinkAsDataFileLeadsNowhere) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give the link another owner";
  const std::string victim = dir.path + "/victim";
  std::ofstream(victim, std::ios::binary) << "victim's\n";
  ASSERT_EQ(symlink(victim.c_str(), data_file.c_str()), 0);
  // The link now belongs to kNobody while its target belongs to root, who runs the test, so
  // neither ownership matches.
  ASSERT_EQ(lchown(data_file.c_str(), kNobody, kNobody), 0);
  run({"set grid"});
  EXPECT_EQ(read_file(victim), "victim's\n");
  struct stat info;
  // lstat looks at the path itself; stat would follow a surviving link and report the victim's
  // regular file.
  ASSERT_EQ(lstat(data_file.c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(read_file(data_file), header(document));

  // The victim's owner may link to it: such a link is followed.
  ASSERT_EQ(unlink(data_file.c_str()), 0);
  ASSERT_EQ(symlink(victim.c_str(), data_file.c_str()), 0);
  ASSERT_EQ(lchown(data_file.c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(chown(victim.c_str(), kNobody, kNobody), 0);
  run({"set grid"});
  EXPECT_EQ(read_file(victim), header(document));
  ASSERT_EQ(lstat(data_file.c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
}

// Text after the marker keeps its blanks. A '##' directive drops two hashes from a continuation,
// so 'a,' and '   b' join as 'a,   b'; a '###' directive drops one, so '## x' adds '# x'.
TEST_F(GnuplotTest, ContinuationLinesAreJoinedAsWritten) {
  struct Case {
    std::vector<std::string> lines;
    std::vector<std::string> statements;
  } cases[] = {
      {{"## SQL SELECT a,", "##   b FROM t"}, {"SELECT a,   b FROM t"}},
      {{"## SQL SELECT a,", "##b FROM t"}, {"SELECT a,b FROM t"}},
      // A one-hash directive takes no continuation; the second line is a
      // directive of its own, with an empty keyword.
      {{"# SQL SELECT a,", "##   b FROM t"}, {"SELECT a,"}},
      {{"### SQL SELECT a", "# FROM t"}, {"SELECT a FROM t"}},
      // Any '#' line at the same indentation continues a '###' directive.
      {{"### SQL SELECT a", "# PLOT SELECT 1", "## x"}, {"SELECT a PLOT SELECT 1# x"}},
      // A different indentation ends it; a tab and a space count the same.
      {{"\t## SQL SELECT a", " ##, b", "  ##, c"}, {"SELECT a, b"}},
      {{"## SQL SELECT 1", "# SQL SELECT 2"}, {"SELECT 1", "SELECT 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines[0]);
    db.statements.clear();
    for (const std::string& statement : c.statements) db.results[statement] = {{}, {}};
    run(c.lines);
    EXPECT_EQ(db.statements, c.statements);
  }
}

TEST_F(GnuplotTest, EchoNamesDirectiveLastLineAndHandlerWritesAfterIt) {
  db.results["SELECT 3 AS n"] = {{"n"}, {{"3"}}};
  std::vector<std::string> lines(9, "set grid");
  lines.push_back("  ## MACRO SELECT");
  lines.push_back("  ## 3 AS n");
  lines.push_back("  ##");
  lines.push_back("n = 1");
  std::string log = run(lines);
  EXPECT_EQ(log, "12# MACRO SELECT 3 AS n\nReplace lines [12,13) with MACRO\n");
  EXPECT_EQ(buffer[12], "  n = 3");
  EXPECT_EQ(buffer.size(), 13);
}

// An empty log means the line passed as an ordinary comment. A keyword must be in capitals and set
// off from the '#' by blanks, not a tab; a tab may follow it, and blanks at the end of the line
// are dropped before the echo and the query.
TEST_F(GnuplotTest, KeywordRules) {
  db.results["SELECT 1"] = {{}, {}};
  db.results[""] = {{}, {}};
  struct Case {
    const char* line;
    const char* log;
    std::vector<std::string> statements;
  } cases[] = {
      {"#\tSQL SELECT 1", "", {}},
      {"# sql select 1", "", {}},
      {"#!/usr/bin/gnuplot", "", {}},
      {"# plot of the results", "", {}},
      {"# NOTE check", "? maybe unknown keyword NOTE\n", {}},
      {"# SQLX SELECT 1", "? maybe unknown keyword SQLX\n", {}},
      {"# ---- part two", "", {}},
      {"# END PLOT", "", {}},
      {"#  SQL\tSELECT 1  ", "1# SQL\tSELECT 1\nSQL command successful.\n", {"SELECT 1"}},
      // A bare keyword has an empty argument.
      {"# SQL", "1# SQL\nSQL command successful.\n", {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    db.statements.clear();
    EXPECT_EQ(run({c.line}), c.log);
    EXPECT_EQ(db.statements, c.statements);
  }
}

TEST_F(GnuplotTest, RangesSelectWhatRuns) {
  for (const char* statement : {"S1", "S2", "S3", "S4"}) db.results[statement] = {{}, {}};
  const std::vector<std::string> lines = {
      "# SQL S1", "# RANGE BEGIN b", "# SQL S2", "# RANGE BEGIN a",
      "# SQL S3", "# RANGE END a",   "# SQL S4", "# RANGE START a",
      "# RANGE",  "# RANGE BEGIN",
  };
  // With no range selected the markers have no effect and are not echoed, and b may stay open. The
  // nameless markers at the end must be tolerated.
  std::string log = run(lines);
  EXPECT_EQ(db.statements, (std::vector<std::string>{"S1", "S2", "S3", "S4"}));
  EXPECT_EQ(log.find("RANGE BEGIN"), std::string::npos);
  EXPECT_NE(log.find("? maybe unknown keywords RANGE START\n"), std::string::npos);

  // Now S3 alone lies between BEGIN a and END a. The markers of the selected range are echoed, and
  // START is reported although it stands outside.
  selected_ranges = {"a"};
  db.statements.clear();
  log = run(lines);
  EXPECT_EQ(db.statements, (std::vector<std::string>{"S3"}));
  EXPECT_NE(log.find("4# RANGE BEGIN a\n5# SQL S3\n"), std::string::npos);
  EXPECT_NE(log.find("6# RANGE END a\n"), std::string::npos);
  EXPECT_NE(log.find("? maybe unknown keywords RANGE START\n"), std::string::npos);
}

TEST_F(GnuplotTest, DataFileHoldsEveryBlockAndRerunChangesNothing) {
  db.results["P"] = {{"x", "y"}, {{"1", "2"}}};
  db.results["Q"] = {{"g", "x", "y"}, {{"a", "1", "2"}, {"b", "3", "4"}}};
  db.results["M"] = {{"n"}, {{"2"}}};
  // The last two lines are an old plot command. File and index get replaced, but its style 'w l lw
  // 3' passes to the first curve, while the second, having no predecessor, gets 'with
  // linespoints'.
  run({"# MACRO M", "# PLOT P", "# MULTIPLOT(g) Q", "plot \\", "    'x' index 9 w l lw 3"});
  const std::vector<std::string> processed = buffer.lines;
  const std::string data = read_file(data_file);
  EXPECT_EQ(processed, (std::vector<std::string>{
                           "# MACRO M", "n = 2", "# PLOT P", "plot \\",
                           "    '" + data_file + "' index 0 with linespoints",
                           "# MULTIPLOT(g) Q", "plot \\",
                           "    '" + data_file + "' index 1 title \"g=a\" w l lw 3, \\",
                           "    '" + data_file + "' index 2 title \"g=b\" with linespoints"}));
  const std::string rule(80, '#');
  // Two empty lines end a data set for gnuplot, and 'index' counts these sets from zero over the
  // whole file: P is 0, group a is 1, group b is 2.
  EXPECT_EQ(data, header(document) + rule + "\n# PLOT P\n#\n1\t2\n\n\n" + rule +
                      "\n# MULTIPLOT(g) Q\n#\n# index 1 g=a\n1\t2\n\n\n# index 2 g=b\n3\t4\n\n\n");

  run(processed);
  EXPECT_EQ(buffer.lines, processed);
  EXPECT_EQ(read_file(data_file), data);
}

TEST_F(GnuplotTest, CheckModeComparesWithoutWriting) {
  db.results["P"] = {{"x", "y"}, {{"1", "2"}}};
  run({"# PLOT P"});
  const std::string expected = read_file(data_file);
  // Set after the first run, which had to write the file that is compared from here on.
  check_output = true;

  std::string log = run({"# PLOT P"});
  EXPECT_NE(log.find("Good match to expected output data file " + data_file + "\n"),
            std::string::npos);
  EXPECT_EQ(read_file(data_file), expected);

  db.results["P"] = {{"x", "y"}, {{"1", "5"}}};
  testing::internal::CaptureStdout();
  EXPECT_THROW(run({"# PLOT P"}), std::runtime_error);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("#1\t5\n"), std::string::npos);
  EXPECT_EQ(read_file(data_file), expected);
}

TEST_F(GnuplotTest, HandlerErrorStopsLaterDirectives) {
  // S1 has no scripted result and throws, but is still recorded; S2 would succeed, so its absence
  // shows that the scan ended.
  db.results["S2"] = {{}, {}};
  EXPECT_THROW(run({"# SQL S1", "# SQL S2"}), std::runtime_error);
  EXPECT_EQ(db.statements, (std::vector<std::string>{"S1"}));
}

}  // namespace
