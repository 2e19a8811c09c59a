/*
 * Drives DataImporter::run with command lines as main would receive them and checks its return
 * value, its standard error and the SQL it issues. A test writes small input files into a scratch
 * directory, calls run_import() or run_failure(), then compares statements() and err with exact
 * texts, so statement order and message wording are both pinned. The importer takes its connection
 * and base verbosity from the globals global_connection and global_verbosity, which the fixture
 * sets before a test and resets after it. The fake's log grows from run to run, so a test that
 * imports twice clears it in between. A derived fixture swaps the fake for an in-memory SQLite
 * database to check stored rows, name lookup and rollback, which statement texts alone can't show.
 */
#include "data-importer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "connection.h"
#include "data-importer-fake-database.h"

namespace {

// Compared with the whole of standard error, so the blank after "Options:" and the empty last line
// count. The name "import" in it comes from the first argument that run_import() passes.
const char kUsage[] =
    "Usage: import [options] <table-name> [files...]\n"
    "\n"
    "Options: \n"
    "  -1       Take field types from first line and process stream.\n"
    "  -a       Process all line, regardless of RESULT marker.\n"
    "  -C       Enumerate unnamed fields with col# instead of using key names.\n"
    "  -E       Allow empty tables or globs without matching files.\n"
    "  -d       Eliminate duplicate RESULT lines.\n"
    "  -T       Import into TEMPORARY table (for in-file processing).\n"
    "  -P       Import into non-TEMPORARY table (reverts the default -T).\n"
    "  -A       Append rows if the table already exists (schema must match).\n"
    "  -v       Increase verbosity.\n"
    "\n";

// Runs the importer on the fake connection inside a scratch directory.
class DataImporterTest : public ::testing::Test {
 protected:
  // Runs before each test on a new fixture object, so the fake starts with an empty log and no
  // tables.
  void SetUp() override {
    // An array rather than a pointer to a literal, because mkdtemp overwrites the X's in place
    // with the name it made.
    char pattern[] = "/tmp/data-importer-test-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    dir = pattern;
    // With this set, the importer works on the fake and opens no connection of its own.
    global_connection = &database;
  }
  // The globals outlive the fixture: a pointer left here would dangle once `database` is
  // destroyed, and a raised verbosity would add lines to the next test's expected output.
  void TearDown() override {
    global_connection = nullptr;
    global_verbosity = 0;
    // mkdtemp fills in letters and digits, so the path holds no quote that could end the shell's
    // quoting early.
    ASSERT_EQ(0, std::system(("rm -rf '" + dir + "'").c_str()));
  }

  std::string path(const std::string& name) { return dir + "/" + name; }
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before an import reads it. Binary mode keeps "\r\n" and "\n" as the test wrote them.
  void write(const std::string& name, const std::string& text) {
    std::ofstream(path(name), std::ios::binary) << text;
  }

  // Runs "import <args>" and keeps its standard error in `err`.
  int run_import(const std::vector<std::string>& args, bool temporary = false) {
    // Owns the characters that argv points into. It has to be complete before the pointers are
    // taken, since growing the vector could move the strings.
    std::vector<std::string> storage = {"import"};
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // By reference, so the pointer leads into `storage` and not into a copy that ends with the
    // loop step. No null pointer follows the last argument; the count passed to run() marks the
    // end.
    for (std::string& arg : storage) argv.push_back(&arg[0]);
    DataImporter importer(temporary);
    testing::internal::CaptureStderr();
    int result = -1;
    // The capture has to end on both ways out: googletest allows one stderr capture at a time, so
    // one left open would break the next run. Storing err before rethrowing also lets a test look
    // at the messages of a failed run.
    try {
      result = importer.run(static_cast<int>(argv.size()), argv.data());
    } catch (...) {
      err = testing::internal::GetCapturedStderr();
      throw;
    }
    err = testing::internal::GetCapturedStderr();
    return result;
  }

  // The runtime error's message of a run that has to fail.
  std::string run_failure(const std::vector<std::string>& args) {
    // Catches std::runtime_error and its subclasses; another exception type passes on and fails
    // the test. The message is what the exception carries, while err holds what the run printed
    // before it.
    try {
      run_import(args);
    } catch (const std::runtime_error& error) {
      return error.what();
    }
    // Not fatal, so the test goes on with an empty message, which then also fails the caller's
    // comparison.
    ADD_FAILURE() << "the run did not fail";
    return std::string();
  }

  // A copy, so a result kept by a test does not change when the log is cleared.
  std::vector<std::string> statements() const { return database.log; }

  FakeImportDatabase database;
  std::string dir;
  std::string err;
};

// A missing table name gives the usage text even with valid options ("-v -1"), and so does -h
// after the table name. -D is rejected when it stands last or when another option follows in place
// of its value. For "-v=2" the message names just "-v".
TEST_F(DataImporterTest, UsageAndRejectedOptionsConnectNothing) {
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{}, kUsage},
      {{"-h"}, kUsage},
      {{"-?"}, kUsage},
      {{"-v", "-1"}, kUsage},
      {{"t", "-h"}, kUsage},
      {{"-x", "t"}, "import: invalid command line argument '-x'\n"},
      {{"t", "-D"}, "import: invalid command line argument '-D'\n"},
      {{"t", "-"}, "import: invalid command line argument '-'\n"},
      {{"t", "--"}, "import: invalid command line argument '--'\n"},
      {{"-v=2", "t"}, "import: invalid command line argument '-v'\n"},
      {{"-D", "-v", "t"}, "import: invalid command line argument '-D'\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(1, run_import(c.args));
    EXPECT_EQ(c.err, err);
  }
  // The log is not cleared between the cases, so this one check covers them all: not even a BEGIN
  // was issued.
  EXPECT_TRUE(statements().empty());
}

// Calls run() directly because run_import() fixes the program name to "import".
TEST_F(DataImporterTest, UsageNamesTheProgramAsCalled) {
  std::vector<std::string> storage = {"IMPORT-DATA", "-?"};
  std::vector<char*> argv = {&storage[0][0], &storage[1][0]};
  DataImporter importer(true);
  testing::internal::CaptureStderr();
  EXPECT_EQ(1, importer.run(2, argv.data()));
  std::string text = testing::internal::GetCapturedStderr();
  // find() gives 0 only for a match at the very start, so nothing may be printed ahead of the
  // usage text.
  EXPECT_EQ(0u, text.find("Usage: IMPORT-DATA [options] <table-name> [files...]\n"));
}

// Without -1, types come from all the files: b is 2 and later 2.5, so it becomes DOUBLE PRECISION,
// and c with "x" becomes VARCHAR. Columns are created in order of first appearance, but an INSERT
// follows its own line, hence ("d","a"). The bare word d counts as d=1. "RESULT " with a trailing
// blank is a row without fields, whereas "RESULT" alone is no data line, so b.log yields 2 rows
// and the total is 5.
TEST_F(DataImporterTest, CachesAllFilesThenCreatesAndInsertsInOneTransaction) {
  write("a.log", "noise\nRESULT a=1 b=2\nRESULT a=2 c=x\n# RESULT b=2.5\n");
  write("b.log", "// RESULT d a=3\nRESULT \nRESULT\n");
  EXPECT_EQ(0, run_import({"results", path("a.log"), path("b.log")}));
  EXPECT_EQ((std::vector<std::string>{
                "BEGIN",
                "CREATE TABLE \"results\" (\"a\" BIGINT, \"b\" DOUBLE PRECISION, "
                "\"c\" VARCHAR, \"d\" BIGINT)",
                "INSERT INTO \"results\" (\"a\",\"b\") VALUES ($1,$2) <- 1|2",
                "INSERT INTO \"results\" (\"a\",\"c\") VALUES ($1,$2) <- 2|x",
                "INSERT INTO \"results\" (\"b\") VALUES ($1) <- 2.5",
                "INSERT INTO \"results\" (\"d\",\"a\") VALUES ($1,$2) <- 1|3",
                "INSERT INTO \"results\" () VALUES () <-",
                "COMMIT",
            }),
            statements());
  EXPECT_EQ("Cached 3 rows of data from " + path("a.log") + "\n" +
                "Cached 2 rows of data from " + path("b.log") + "\n" +
                "Imported in total 5 rows of data containing 4 fields each.\n",
            err);
  // A connection that was there before the run is not the run's to close.
  EXPECT_EQ(&database, global_connection);
}

// The option stands between the files yet governs the first one too. x is BIGINT from the value 1,
// and the later 2.5 does not change it. The field z, absent from the first data line, is still
// named in its INSERT, while the total reports the 2 fields of the created table.
TEST_F(DataImporterTest, FirstLineTypesCreateAtTheFirstDataLineAndInsertWhileReading) {
  write("a.log", "RESULT x=1 y=a\nRESULT x=2.5 y=b\n");
  write("b.log", "skipped\nRESULT x=3 y=c z=9\n");
  EXPECT_EQ(0, run_import({"t", path("a.log"), "-1", path("b.log")}));
  EXPECT_EQ((std::vector<std::string>{
                "BEGIN",
                "CREATE TABLE \"t\" (\"x\" BIGINT, \"y\" VARCHAR)",
                "INSERT INTO \"t\" (\"x\",\"y\") VALUES ($1,$2) <- 1|a",
                "INSERT INTO \"t\" (\"x\",\"y\") VALUES ($1,$2) <- 2.5|b",
                "INSERT INTO \"t\" (\"x\",\"y\",\"z\") VALUES ($1,$2,$3) <- 3|c|9",
                "COMMIT",
            }),
            statements());
  EXPECT_EQ("Imported 2 rows of data from " + path("a.log") + "\n" +
                "Imported 1 rows of data from " + path("b.log") + "\n" +
                "Imported in total 3 rows of data containing 2 fields each.\n",
            err);
}

// Under -1 the table is created at the first data line, so without one there is just an empty
// transaction. The default mode creates the table after reading the files, here with an empty
// column list.
TEST_F(DataImporterTest, InputsWithoutDataLines) {
  write("empty.log", "no marker here\n");
  EXPECT_EQ(0, run_import({"-1", "t", path("empty.log")}));
  EXPECT_EQ((std::vector<std::string>{"BEGIN", "COMMIT"}), statements());
  EXPECT_NE(std::string::npos,
            err.find("Imported in total 0 rows of data containing 0 fields each.\n"));

  database.log.clear();
  run_import({"t", path("empty.log")});
  EXPECT_EQ((std::vector<std::string>{"BEGIN", "CREATE TABLE \"t\" ()", "COMMIT"}),
            statements());
}

// Repeats are recognised by the line's text, not by its values: "RESULT  a=1" with two blanks is a
// different line and is inserted although it gives the same row. So a.log counts 2, b.log adds
// only a=2, and the total is 3.
TEST_F(DataImporterTest, DroppedDuplicatesAreNotCountedAsRows) {
  write("a.log", "RESULT a=1\nRESULT a=1\nRESULT  a=1\n");
  write("b.log", "RESULT a=1\nRESULT a=2\n");
  EXPECT_EQ(0, run_import({"-d", "-v", "t", path("a.log"), path("b.log")}));
  EXPECT_EQ((std::vector<std::string>{
                "BEGIN",
                "CREATE TABLE \"t\" (\"a\" BIGINT)",
                "INSERT INTO \"t\" (\"a\") VALUES ($1) <- 1",
                "INSERT INTO \"t\" (\"a\") VALUES ($1) <- 1",
                "INSERT INTO \"t\" (\"a\") VALUES ($1) <- 2",
                "COMMIT",
            }),
            statements());
  // -d drops repeats only on insertion, so its messages follow every
  // "Cached" line; a repeat, also of an earlier file's line, counts nowhere.
  EXPECT_EQ("Cached 2 rows of data from " + path("a.log") + "\n" +
                "Cached 1 rows of data from " + path("b.log") + "\n" +
                "CREATE TABLE \"t\" (\"a\" BIGINT)\n"
                "Dropping duplicate RESULT a=1\n"
                "Dropping duplicate RESULT a=1\n"
                "Imported in total 3 rows of data containing 1 fields each.\n",
            err);
}

// With -1 the rows are inserted while reading, so the per-file count leaves out the repeat at
// once. Without -v, dropping it prints nothing.
TEST_F(DataImporterTest, DroppedDuplicatesUnderFirstLineTypes) {
  write("a.log", "RESULT a=1\nRESULT a=1\nRESULT a=2\n");
  EXPECT_EQ(0, run_import({"-d", "-1", "t", path("a.log")}));
  EXPECT_EQ((std::vector<std::string>{
                "BEGIN",
                "CREATE TABLE \"t\" (\"a\" BIGINT)",
                "INSERT INTO \"t\" (\"a\") VALUES ($1) <- 1",
                "INSERT INTO \"t\" (\"a\") VALUES ($1) <- 2",
                "COMMIT",
            }),
            statements());
  EXPECT_EQ("Imported 2 rows of data from " + path("a.log") + "\n" +
                "Imported in total 2 rows of data containing 1 fields each.\n",
            err);
}

// The DROP comes after BEGIN, so replacing the table belongs to the same transaction as the new
// rows. The fake only logs statements and does not update its table set, so "t" still counts as
// existing in the second run, and "new" is absent in the third.
TEST_F(DataImporterTest, ExistingTableIsReplacedOrAppendedTo) {
  write("a.log", "RESULT a=1\n");
  database.tables.insert("t");
  EXPECT_EQ(0, run_import({"t", path("a.log")}));
  EXPECT_EQ((std::vector<std::string>{
                "BEGIN", "DROP TABLE \"t\"", "CREATE TABLE \"t\" (\"a\" BIGINT)",
                "INSERT INTO \"t\" (\"a\") VALUES ($1) <- 1", "COMMIT"}),
            statements());
  EXPECT_EQ(0u, err.find("Cached 1 rows of data from " + path("a.log") +
                         "\nTable \"t\" exists. Replacing data.\n"));

  database.log.clear();
  EXPECT_EQ(0, run_import({"-A", "t", path("a.log")}));
  EXPECT_EQ((std::vector<std::string>{"BEGIN", "INSERT INTO \"t\" (\"a\") VALUES ($1) <- 1",
                                      "COMMIT"}),
            statements());
  EXPECT_NE(std::string::npos, err.find("\nTable \"t\" exists. Appending data.\n"));

  // -A on a table that is not there creates it quietly.
  database.log.clear();
  EXPECT_EQ(0, run_import({"-A", "new", path("a.log")}));
  // Index 0 is BEGIN, so a CREATE at index 1 means that no DROP came before it.
  EXPECT_EQ("CREATE TABLE \"new\" (\"a\" BIGINT)", statements()[1]);
  EXPECT_EQ(std::string::npos, err.find("Table "));
}

// DROP and INSERT use the qualified name that find_table hands back, which the fake fills in even
// when it finds no table. CREATE uses the bare quoted name and tells the kinds apart by the word
// TEMPORARY.
TEST_F(DataImporterTest, LooksOnlyAmongTablesOfItsKindAndNamesTheirSchema) {
  write("a.log", "RESULT a=1\n");
  database.temporary_schema = "\"temp\".";
  database.permanent_schema = "\"main\".";
  database.tables.insert("t");
  const std::string create_temporary = "CREATE TEMPORARY TABLE \"t\" (\"a\" BIGINT)";
  const std::string into_temporary = "INSERT INTO \"temp\".\"t\" (\"a\") VALUES ($1) <- 1";
  const std::string into_permanent = "INSERT INTO \"main\".\"t\" (\"a\") VALUES ($1) <- 1";
  const struct {
    bool temporary;
    std::vector<std::string> options;
    bool temporary_table_there;
    std::string table_line;  // the "Table " line, "" for none
    std::vector<std::string> statements;
  } cases[] = {
      // The permanent table "t" is not a temporary import's business.
      {true, {}, false, "", {"BEGIN", create_temporary, into_temporary, "COMMIT"}},
      {true, {"-A"}, false, "", {"BEGIN", create_temporary, into_temporary, "COMMIT"}},
      {true, {"-1"}, true, "Table \"t\" exists. Replacing data.",
       {"BEGIN", "DROP TABLE \"temp\".\"t\"", create_temporary, into_temporary, "COMMIT"}},
      {true, {"-A"}, true, "Table \"t\" exists. Appending data.",
       {"BEGIN", into_temporary, "COMMIT"}},
      // Nor is a temporary table a permanent import's.
      {false, {}, true, "Table \"t\" exists. Replacing data.",
       {"BEGIN", "DROP TABLE \"main\".\"t\"", "CREATE TABLE \"t\" (\"a\" BIGINT)", into_permanent,
        "COMMIT"}},
      {false, {"-A", "-1"}, true, "Table \"t\" exists. Appending data.",
       {"BEGIN", into_permanent, "COMMIT"}},
  };
  // The permanent "t" stays in place for all cases; just the temporary one comes and goes.
  for (const auto& c : cases) {
    database.log.clear();
    database.temporary_tables.clear();
    if (c.temporary_table_there) database.temporary_tables.insert("t");
    std::vector<std::string> args = c.options;
    args.push_back("t");
    args.push_back(path("a.log"));
    EXPECT_EQ(0, run_import(args, c.temporary));
    EXPECT_EQ(c.statements, statements());
    size_t at = err.find("Table ");
    // Cuts out the line from "Table " up to its newline, or gives "" if there is none, so one
    // comparison covers both the wording and the absence of the message.
    EXPECT_EQ(c.table_line, at == std::string::npos ? "" : err.substr(at, err.find('\n', at) - at));
  }
}

// -T and -P override the constructor's argument, and the later of the two wins: "-T -P" makes a
// permanent table, "-P -T" a temporary one.
TEST_F(DataImporterTest, TemporaryFlagAndItsOptions) {
  write("a.log", "RESULT a=1\n");
  const struct {
    bool temporary;
    std::vector<std::string> options;
    bool creates_temporary;
  } cases[] = {
      {false, {}, false},          {true, {}, true},           {false, {"-T"}, true},
      {true, {"-P"}, false},       {false, {"-T", "-P"}, false}, {false, {"-P", "-T"}, true},
  };
  for (const auto& c : cases) {
    database.log.clear();
    std::vector<std::string> args = c.options;
    args.push_back("t");
    args.push_back(path("a.log"));
    EXPECT_EQ(0, run_import(args, c.temporary));
    // The fake knows no tables here, so no DROP can shift CREATE from index 1.
    EXPECT_EQ(c.creates_temporary ? "CREATE TEMPORARY TABLE \"t\" (\"a\" BIGINT)"
                                  : "CREATE TABLE \"t\" (\"a\" BIGINT)",
              statements()[1]);
  }
}

// The transaction is opened before the files are read, so even a failure on the first file leaves
// BEGIN and ROLLBACK. With -E the same two messages go to standard error as lines, in argument
// order, and the import carries on with a.log.
TEST_F(DataImporterTest, UnreadableFileEndsTheRunUnlessEmptyInputsAreAllowed) {
  write("a.log", "RESULT a=1\n");
  mkdir(path("sub").c_str(), 0755);
  EXPECT_EQ("Error reading " + path("missing.log") + ": No such file or directory",
            run_failure({"t", path("missing.log"), path("a.log")}));
  EXPECT_EQ((std::vector<std::string>{"BEGIN", "ROLLBACK"}), statements());
  EXPECT_EQ("Error reading " + path("sub") + ": Is a directory",
            run_failure({"t", path("sub")}));

  database.log.clear();
  EXPECT_EQ(0, run_import({"-E", "t", path("missing.log"), path("sub"), path("a.log")}));
  EXPECT_EQ("Error reading " + path("missing.log") + ": No such file or directory\n" +
                "Error reading " + path("sub") + ": Is a directory\n" +
                "Cached 1 rows of data from " + path("a.log") + "\n" +
                "Imported in total 1 rows of data containing 1 fields each.\n",
            err);
}

// A sandbox's guard sees every file argument, a pattern before its
// expansion; one it refuses fails the run before any file is read.
TEST_F(DataImporterTest, OutsideAccessGuardSeesFileArgumentsAndMayRefuseThem) {
  write("a.log", "RESULT a=1\n");
  write("secret.log", "RESULT s=1\n");
  // Static because the guard is a lambda without captures, which can still reach a static local.
  // It keeps its contents if the test is repeated in one process, hence the clear() that follows.
  static std::vector<std::string> seen;
  seen.clear();
  outside_access_guard = [](OutsideAccess kind, const std::string& name) {
    seen.push_back(name);
    // Returning false refuses the access, which the run reports as "Permission denied".
    return kind == ACCESS_IMPORT_FILE && name.find("secret") == std::string::npos;
  };
  EXPECT_EQ(0, run_import({"t", path("a.log"), path("a*")}));
  // The second entry is the pattern itself, not the a.log it expands to.
  EXPECT_EQ((std::vector<std::string>{path("a.log"), path("a*")}), seen);
  database.log.clear();
  EXPECT_EQ("Error reading " + path("secret.log") + ": Permission denied",
            run_failure({"t", path("a.log"), path("secret.log")}));
  // a.log was permitted and came first, yet nothing of it reached the database.
  EXPECT_EQ((std::vector<std::string>{"BEGIN", "ROLLBACK"}), statements());
  // TearDown does not reset this global, so the guard would otherwise still apply to the tests
  // that follow.
  outside_access_guard = nullptr;
}

// Patterns keep their argument order, so z.log comes before the files of d; sorting applies within
// one pattern. There B.log falls between a.log and c.log, where plain byte order would put the
// capital first.
TEST_F(DataImporterTest, WildcardsExpandSortedPerPatternAndMustMatch) {
  mkdir(path("d").c_str(), 0755);
  write("d/c.log", "RESULT n=3\n");
  write("d/a.log", "RESULT n=1\n");
  write("d/B.log", "RESULT n=2\n");
  write("z.log", "RESULT n=0\n");
  EXPECT_EQ(0, run_import({"t", path("z*.log"), path("d/*.log")}));
  EXPECT_EQ("Cached 1 rows of data from " + path("z.log") + "\n" +
                "Cached 1 rows of data from " + path("d/a.log") + "\n" +
                "Cached 1 rows of data from " + path("d/B.log") + "\n" +
                "Cached 1 rows of data from " + path("d/c.log") + "\n" +
                "Imported in total 4 rows of data containing 1 fields each.\n",
            err);

  // One pattern finds no file in an existing directory, the other names a directory that does not
  // exist; both give the same error. z.log matches and comes first, but no "Cached" line appears,
  // so patterns are expanded before a file is read.
  for (const std::string& pattern : {path("d/*.txt"), path("nodir/*.log")}) {
    database.log.clear();
    EXPECT_EQ("Error while globbing files", run_failure({"-E", "t", path("z.log"), pattern}));
    EXPECT_EQ((std::vector<std::string>{"BEGIN", "ROLLBACK"}), statements());
    EXPECT_EQ(std::string::npos, err.find("Cached"));
  }
}

// The last field of a line is the one a leftover "\r" would spoil: b would arrive as "y\r". Index
// 3 is the second row, after BEGIN, CREATE and the first INSERT.
TEST_F(DataImporterTest, CrlfLinesReadLikeLfLines) {
  write("crlf.log", "RESULT a=1 b=x\r\nRESULT a=2 b=y\r\n");
  EXPECT_EQ(0, run_import({"-d", "t", path("crlf.log")}));
  EXPECT_EQ("CREATE TABLE \"t\" (\"a\" BIGINT, \"b\" VARCHAR)", statements()[1]);
  EXPECT_EQ("INSERT INTO \"t\" (\"a\",\"b\") VALUES ($1,$2) <- 2|y", statements()[3]);
}

// In "#RESULT x=1" the first word is no marker, so it becomes a field of its own with the value 1.
// The empty line counts as a row without fields. A real marker is still stripped: "RESULT y=2"
// gives just y.
TEST_F(DataImporterTest, AllLinesTakesLinesWithoutMarker) {
  write("a.log", "#RESULT x=1\n\nRESULT y=2\n");
  EXPECT_EQ(0, run_import({"-a", "t", path("a.log")}));
  EXPECT_EQ((std::vector<std::string>{
                "BEGIN",
                "CREATE TABLE \"t\" (\"#RESULT\" BIGINT, \"x\" BIGINT, \"y\" BIGINT)",
                "INSERT INTO \"t\" (\"#RESULT\",\"x\") VALUES ($1,$2) <- 1|1",
                "INSERT INTO \"t\" () VALUES () <-",
                "INSERT INTO \"t\" (\"y\") VALUES ($1) <- 2",
                "COMMIT",
            }),
            statements());
}

// -v adds to the global level, giving 2 here. At that level the data lines and the INSERT text are
// printed as well as the CREATE; the INSERT is shown with its placeholders and not its values. The
// line without a marker is not echoed.
TEST_F(DataImporterTest, VerbosityStartsFromTheGlobalLevel) {
  write("a.log", "skip me\nRESULT x=1 y=2.5 z=abc\n");
  global_verbosity = 1;
  EXPECT_EQ(0, run_import({"-v", "-C", "t", path("a.log")}));
  EXPECT_EQ("line: RESULT x=1 y=2.5 z=abc\n"
            "Cached 1 rows of data from " + path("a.log") + "\n" +
                "CREATE TABLE \"t\" (\"x\" BIGINT, \"y\" DOUBLE PRECISION, \"z\" VARCHAR)\n"
                "INSERT INTO \"t\" (\"x\",\"y\",\"z\") VALUES ($1,$2,$3)\n"
                "Imported in total 1 rows of data containing 3 fields each.\n",
            err);
  EXPECT_EQ("INSERT INTO \"t\" (\"x\",\"y\",\"z\") VALUES ($1,$2,$3) <- 1|2.5|abc",
            statements()[2]);
}

// The fake throws before it logs, so the failed INSERT is missing from the log and ROLLBACK
// follows CREATE directly. fail_on holds the text with placeholders, which is why the first of the
// two rows already fails.
TEST_F(DataImporterTest, FailingStatementIsRolledBackBeforeItsErrorPassesThrough) {
  write("a.log", "RESULT a=1\nRESULT a=2\n");
  database.fail_on = "INSERT INTO \"t\" (\"a\") VALUES ($1)";
  EXPECT_EQ("SQL query \"INSERT INTO \"t\" (\"a\") VALUES ($1)\"\nFailed at fake",
            run_failure({"t", path("a.log")}));
  EXPECT_EQ((std::vector<std::string>{"BEGIN", "CREATE TABLE \"t\" (\"a\" BIGINT)", "ROLLBACK"}),
            statements());
  EXPECT_EQ(std::string::npos, err.find("Imported in total"));
  EXPECT_EQ(&database, global_connection);

  // A failing COMMIT is rolled back too; a failing ROLLBACK does not hide
  // the error that ended the import.
  database.log.clear();
  database.fail_on = "COMMIT";
  EXPECT_EQ("SQL query \"COMMIT\"\nFailed at fake", run_failure({"t", path("a.log")}));
  // COMMIT threw and so was not logged; the ROLLBACK that answers it is the last entry.
  EXPECT_EQ("ROLLBACK", statements().back());
  database.log.clear();
  database.fail_on = "ROLLBACK";
  EXPECT_EQ("Error reading " + path("missing.log") + ": No such file or directory",
            run_failure({"t", path("missing.log")}));
  // Here ROLLBACK itself threw, which leaves BEGIN alone in the log, while the caller still got
  // the file error.
  EXPECT_EQ(std::vector<std::string>{"BEGIN"}, statements());
}

// A connection that the run makes itself is closed however the run ends.
TEST_F(DataImporterTest, OwnConnectionIsClosedAfterAFailure) {
  // Without a connection in place the run has to open one from -D, so the fake takes no part in
  // this test.
  global_connection = nullptr;
  // SQLite accepts an empty file as an empty database.
  write("res.db", "");
  write("a.log", "RESULT a=1\n");
  EXPECT_EQ("Error reading " + path("missing.log") + ": No such file or directory",
            run_failure({"-D", "sqlite:" + path("res.db"), "t", path("a.log"),
                         path("missing.log")}));
  EXPECT_EQ(nullptr, global_connection);
}

// The type in -D does not exist, so trying to connect with it could not succeed. The run finishes
// on the fake instead, and no complaint is printed.
TEST_F(DataImporterTest, ConnectionOfTheCallerWinsOverDashD) {
  write("a.log", "RESULT a=1\n");
  EXPECT_EQ(0, run_import({"-D", "nosuchtype:x", "t", path("a.log")}));
  EXPECT_EQ(&database, global_connection);
  EXPECT_EQ(std::string::npos, err.find("unknown"));
  EXPECT_EQ("COMMIT", statements().back());
}

// The -1 goes in after the 31st file, to show that an option amid a long list disturbs neither the
// count nor the order.
TEST_F(DataImporterTest, ManyFileArgumentsKeepTheirOrder) {
  std::vector<std::string> args = {"t"};
  for (int i = 0; i < 60; ++i) {
    std::string name = "f" + std::to_string(i) + ".log";
    write(name, "RESULT i=" + std::to_string(i) + "\n");
    args.push_back(path(name));
    if (i == 30) args.push_back("-1");
  }
  EXPECT_EQ(0, run_import(args));
  // BEGIN, CREATE, 60 INSERTs and COMMIT make 63, and file i lands at index i + 2, so file 59 is
  // at 61. Fatal on a mismatch, since the indexing below relies on the size.
  ASSERT_EQ(63u, statements().size());
  EXPECT_EQ("INSERT INTO \"t\" (\"i\") VALUES ($1) <- 0", statements()[2]);
  EXPECT_EQ("INSERT INTO \"t\" (\"i\") VALUES ($1) <- 59", statements()[61]);
}

// The same runs on a real in-memory SQLite connection, as a document's
// IMPORT-DATA directive makes them: the table stays for what follows.
class DataImporterSqliteTest : public DataImporterTest {
 protected:
  // The base SetUp makes the scratch directory but also installs the fake, so the pointer is
  // cleared before the real connection is made.
  void SetUp() override {
    DataImporterTest::SetUp();
    global_connection = nullptr;
    testing::internal::CaptureStderr();
    bool connected = connect_database("sqlite:");
    // Ends the capture and discards what connecting printed. This comes before the assertion, so a
    // failed connection does not leave the capture open.
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(connected);
  }
  // Disconnecting has to come first: the base TearDown sets global_connection to null, after which
  // the connection could no longer be reached to close it.
  void TearDown() override {
    disconnect_database();
    DataImporterTest::TearDown();
  }

  // First column of the first row as text. "(no row)" keeps an empty result apart from an empty
  // string.
  std::string scalar(const std::string& sql) {
    SqlQueryHandle result = global_connection->query(sql);
    return result->step() ? result->text(0) : "(no row)";
  }
};

// sqlite_temp_master lists temporary tables only, so the count of 1 proves the kind of table.
// After the second run 7.5 is the sole value: the rows 1 and 2 went with the old table.
TEST_F(DataImporterSqliteTest, TemporaryTableIsReplacedOnTheSameConnection) {
  write("a.log", "RESULT n=1 s=x\nRESULT n=2 s=y\n");
  write("b.log", "RESULT n=7.5\n");
  SqlDatabase* connection = global_connection;
  EXPECT_EQ(0, run_import({"t", path("a.log")}, true));
  EXPECT_EQ(connection, global_connection);
  EXPECT_EQ("3", scalar("SELECT sum(n) FROM t"));
  EXPECT_EQ("1", scalar("SELECT count(*) FROM sqlite_temp_master WHERE name = 't'"));

  EXPECT_EQ(0, run_import({"t", path("b.log")}, true));
  EXPECT_NE(std::string::npos, err.find("Table \"t\" exists. Replacing data.\n"));
  EXPECT_EQ("7.5", scalar("SELECT group_concat(n) FROM t"));
  // DOUBLE PRECISION gives a column REAL affinity in SQLite, so the text 7.5 from the file is
  // stored as a number.
  EXPECT_EQ("real", scalar("SELECT typeof(n) FROM t"));
}

// SQLite resolves a bare "t" to the temporary table first, so the unqualified queries read the
// shadow and main.t has to be named. The temporary table goes from 10, replaced by 10, to 10,1,2
// after the append, while the permanent one keeps 1,2 until a permanent import addresses it.
TEST_F(DataImporterSqliteTest, TemporaryImportShadowsThePermanentTableAndLeavesItAlone) {
  write("perm.log", "RESULT n=1\nRESULT n=2\n");
  write("tmp.log", "RESULT n=10\n");
  EXPECT_EQ(0, run_import({"t", path("perm.log")}));
  // With no temporary table yet, -A makes one rather than append to the
  // permanent table.
  EXPECT_EQ(0, run_import({"-A", "t", path("tmp.log")}, true));
  EXPECT_EQ(std::string::npos, err.find("Table ")) << err;
  EXPECT_EQ("10", scalar("SELECT group_concat(n) FROM t"));
  EXPECT_EQ(0, run_import({"t", path("tmp.log")}, true));
  EXPECT_NE(std::string::npos, err.find("Table \"t\" exists. Replacing data.\n"));
  EXPECT_EQ(0, run_import({"-A", "t", path("perm.log")}, true));
  EXPECT_NE(std::string::npos, err.find("Table \"t\" exists. Appending data.\n"));
  EXPECT_EQ("10,1,2", scalar("SELECT group_concat(n) FROM t"));
  EXPECT_EQ("1,2", scalar("SELECT group_concat(n) FROM main.t"));

  // A permanent import reaches the permanent table under the shadow.
  EXPECT_EQ(0, run_import({"-A", "t", path("tmp.log")}));
  EXPECT_EQ("1,2,10", scalar("SELECT group_concat(n) FROM main.t"));
  EXPECT_EQ(0, run_import({"t", path("tmp.log")}));
  EXPECT_NE(std::string::npos, err.find("Table \"t\" exists. Replacing data.\n"));
  EXPECT_EQ("10", scalar("SELECT group_concat(n) FROM main.t"));
  // The two permanent imports before this changed main.t twice and left the temporary rows as they
  // were.
  EXPECT_EQ("10,1,2", scalar("SELECT group_concat(n) FROM temp.t"));
}

// A document's connection outlives a failed import: the rows inserted
// before the failure are gone and no transaction is left open.
TEST_F(DataImporterSqliteTest, FailedImportLeavesTheConnectionAsItWas) {
  write("old.log", "RESULT n=1\nRESULT n=2\n");
  write("new.log", "RESULT n=3\nRESULT n=4 extra=x\n");
  ASSERT_EQ(0, run_import({"runs", path("old.log")}));
  // -A is given in both rounds, so the second one merely repeats it and runs without -1. That
  // covers inserting while reading as well as inserting after caching. In both, n=3 goes in before
  // the row with "extra" fails.
  for (const char* mode : {"-1", "-A"}) {
    EXPECT_NE(std::string::npos, run_failure({"-A", mode, "runs", path("new.log")})
                                     .find("table main.runs has no column named extra"))
        << mode;
    EXPECT_EQ("1,2", scalar("SELECT group_concat(n) FROM runs")) << mode;
  }
  // SQLite refuses a BEGIN inside an open transaction, so this run could not succeed if a failed
  // one had left its own open.
  EXPECT_EQ(0, run_import({"-A", "runs", path("old.log")}));
  EXPECT_EQ("1,2,1,2", scalar("SELECT group_concat(n) FROM runs"));
}

// SQLite ignores ASCII case in table names, so "runs" has to find both "Runs" and "RUNS". The old
// tables have just the column "old", so selecting n works only if they were really replaced. The
// message shows the name as given on the command line.
TEST_F(DataImporterSqliteTest, TableNamesMatchWithoutRegardToCase) {
  write("a.log", "RESULT n=1\n");
  global_connection->execute("CREATE TABLE \"Runs\" (old); CREATE TEMPORARY TABLE \"RUNS\" (old)");
  for (bool temporary : {false, true}) {
    EXPECT_EQ(0, run_import({"runs", path("a.log")}, temporary));
    EXPECT_NE(std::string::npos, err.find("Table \"runs\" exists. Replacing data.\n")) << err;
  }
  EXPECT_EQ("1", scalar("SELECT n FROM main.runs"));
  EXPECT_EQ("1", scalar("SELECT n FROM temp.runs"));
}

// While main has no "t", SQLite resolves a bare "t" to other.t, so a lookup by bare name would hit
// the attached table. The first run has to create main.t and the second append to it, giving 2
// rows, with the row in other.t still there.
TEST_F(DataImporterSqliteTest, TableOfAnAttachedDatabaseIsLeftAlone) {
  write("a.log", "RESULT n=1\n");
  global_connection->execute(
      "ATTACH ':memory:' AS other;"
      " CREATE TABLE other.t (note); INSERT INTO other.t VALUES ('kept')");
  EXPECT_EQ(0, run_import({"t", path("a.log")}));
  EXPECT_EQ(0, run_import({"-A", "t", path("a.log")}));
  EXPECT_EQ("2", scalar("SELECT count(n) FROM main.t"));
  EXPECT_EQ("kept", scalar("SELECT group_concat(note) FROM other.t"));
}

// The first line is split at blanks: x=DROP ends at the blank, the repeated key x becomes x1, and
// v==2 splits at the first "=", leaving "=2". The second line uses tabs, so blanks stay inside its
// name "sp ace" and its value "1 2".
TEST_F(DataImporterSqliteTest, OddNamesAndValuesArriveUnchanged) {
  write("a.log",
        "RESULT say\"hi\"=1 x=a'b x=DROP TABLE t; v==2 e=\n"
        "RESULT\tsp ace=1 2\t\"q\"=\"\n");
  EXPECT_EQ(0, run_import({"my \"table\"", path("a.log")}));
  // quote(e) yields '' for an empty string and NULL for a missing value, which plain text might
  // not tell apart. Ordering by rowid returns the rows in the order of insertion.
  SqlQueryHandle rows = global_connection->query(
      "SELECT \"say\"\"hi\"\"\", x, x1, \"v\", quote(e), \"sp ace\", \"\"\"q\"\"\" "
      "FROM \"my \"\"table\"\"\" ORDER BY rowid");
  ASSERT_TRUE(rows->step());
  EXPECT_EQ("1", rows->text(0));
  EXPECT_EQ("a'b", rows->text(1));
  EXPECT_EQ("DROP", rows->text(2));
  EXPECT_EQ("=2", rows->text(3));
  EXPECT_EQ("''", rows->text(4));
  ASSERT_TRUE(rows->step());
  // The second line has no such field, so its INSERT does not name the column and SQLite leaves it
  // NULL.
  EXPECT_TRUE(rows->is_null(0));
  EXPECT_EQ("1 2", rows->text(5));
  EXPECT_EQ("\"", rows->text(6));
}

}  // namespace
