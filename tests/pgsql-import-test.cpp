// The importer on a real PostgreSQL connection, as a document's IMPORT-DATA
// runs it: the connection is the caller's and outlives each import.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "connection.h"
#include "data-importer.h"
#include "pgsql-copy.h"
#include "pgsql-test-server.h"
#include "scratch-dir.h"

namespace {

class PgSqlImportTest : public pgtest::ServerTest {
 protected:
  void SetUp() override {
    pgtest::ServerTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    global_connection = db;
  }
  void TearDown() override {
    global_connection = nullptr;
    pgtest::ServerTest::TearDown();
  }

  std::string path(const std::string& name) { return dir.path + "/" + name; }
  void write(const std::string& name, const std::string& text) {
    std::ofstream(path(name), std::ios::binary) << text;
  }

  // Runs "import <args>" (a permanent import unless -T is among them),
  // keeping its standard error in `err`; "" when it succeeds, else the
  // message of the error that ended it.
  std::string run_import(const std::vector<std::string>& args) {
    std::vector<std::string> storage = {"import"};
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : storage) argv.push_back(&arg[0]);
    DataImporter importer(false);
    ::testing::internal::CaptureStderr();
    std::string error;
    try {
      if (importer.run(static_cast<int>(argv.size()), argv.data()) != 0) error = "usage";
    } catch (const std::exception& e) {
      error = e.what();
    }
    err = ::testing::internal::GetCapturedStderr();
    return error;
  }

  std::string scalar(const std::string& sql) {
    SqlQueryHandle result = db->query(sql);
    return result->step() ? result->text(0) : "(no row)";
  }

  ScratchDir dir{"pgsql-import-test"};
  std::string err;
};

// A failure half way leaves the table as it was and the connection out of
// any transaction, ready for the next statement.
TEST_F(PgSqlImportTest, ErrorHalfWayIsRolledBack) {
  write("old.log", "RESULT n=1\nRESULT n=2\n");
  write("new.log", "RESULT n=3\nRESULT n=4\nRESULT n=5 extra=x\n");
  ASSERT_EQ("", run_import({"runs", path("old.log")})) << err;
  for (const char* mode : {"-1", "-A"}) {
    std::string error = run_import({"-A", mode, "runs", path("new.log")});
    EXPECT_NE(std::string::npos, error.find("column \"extra\" of relation \"runs\" does not exist"))
        << mode << ": " << error;
    EXPECT_EQ("1,2", scalar("SELECT string_agg(n::text, ',' ORDER BY n) FROM runs")) << mode;
  }
  // An error outside SQL while a COPY is open cancels the COPY first.
  EXPECT_EQ("Error reading " + path("missing.log") + ": No such file or directory",
            run_import({"-A", "-1", "runs", path("old.log"), path("missing.log")}));
  EXPECT_EQ("1,2", scalar("SELECT string_agg(n::text, ',' ORDER BY n) FROM runs"));
  // A new table made by the failed run is gone again.
  write("bad.log", "RESULT n=1\nRESULT n=x\n");
  EXPECT_NE("", run_import({"-1", "fresh", path("bad.log")}));
  EXPECT_EQ("0", scalar("SELECT count(*) FROM pg_tables WHERE tablename = 'fresh'"));
}

// With pg_temp first in the search path, a permanent import creates, finds
// and replaces its table in the next schema, and leaves the temporary
// table of that name alone.
TEST_F(PgSqlImportTest, PermanentImportPassesOverTheTemporarySchema) {
  write("a.log", "RESULT n=1\n");
  write("b.log", "RESULT n=2\n");
  db->execute("SET search_path = pg_temp, public; CREATE TEMPORARY TABLE runs (n int);"
              "INSERT INTO runs VALUES (7)");
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ("", run_import({"-v", "runs", path(round == 0 ? "a.log" : "b.log")})) << err;
    EXPECT_NE(std::string::npos, err.find("CREATE TABLE \"public\".\"runs\" (\"n\" BIGINT)\n"))
        << err;
  }
  EXPECT_NE(std::string::npos, err.find("Table \"runs\" exists. Replacing data.\n")) << err;
  EXPECT_EQ("2", scalar("SELECT string_agg(n::text, ',') FROM public.runs"));
  EXPECT_EQ("7", scalar("SELECT string_agg(n::text, ',') FROM pg_temp.runs"));

  db->execute("SET search_path = pg_temp");
  EXPECT_EQ("No schema for a permanent table: the search path names only the temporary schema.",
            run_import({"runs", path("a.log")}));
  EXPECT_EQ("7", scalar("SELECT string_agg(n::text, ',') FROM pg_temp.runs"));
}

// Every byte that COPY's text form gives a meaning to arrives as it was
// written; a value ends at a NUL byte, as a parameter value does.
TEST_F(PgSqlImportTest, CopyCarriesEverySpecialByte) {
  const std::vector<std::string> values = {
      "back\\slash", "tab\there",      "line\nfeed", "carriage\rreturn", "\\N",
      "\\.",         "",                 "a\\tb",    "end\\",           "\r\n\t\\",
      "\xc3\xa9 ok", "cut\0here"};
  db->execute("CREATE TABLE t (i int, v varchar)");
  {
    std::unique_ptr<SqlRowWriter> writer = db->row_writer("\"t\"", false);
    for (size_t i = 0; i < values.size(); ++i) {
      const std::string index = std::to_string(i);
      writer->write_row({"i", "v"}, {index, values[i]});
    }
    writer->finish();
  }
  SqlQueryHandle rows = db->query("SELECT v, v IS NULL FROM t ORDER BY i");
  for (size_t i = 0; i < values.size(); ++i) {
    ASSERT_TRUE(rows->step());
    EXPECT_EQ(std::string(values[i].c_str()), rows->text(0)) << i;
    EXPECT_EQ("f", rows->text(1)) << i;
  }
  EXPECT_FALSE(rows->step());

  std::string text;
  append_copy_value(std::string_view("a\\b\tc\nd\re\0f", 11), &text);
  EXPECT_EQ("a\\\\b\\tc\\nd\\re", text);
}

// When libpq stops a COPY because the server has gone, the failure names
// the COPY and gives the reason that the connection's result holds.
TEST_F(PgSqlImportTest, CopyCutOffByTheServerFailsWithItsReason) {
  db->execute("CREATE TABLE t (v varchar)");
  std::unique_ptr<SqlRowWriter> writer = db->row_writer("\"t\"", false);
  writer->write_row({"v"}, {"first"});
  ASSERT_NO_FATAL_FAILURE(pgtest::admin_execute(
      "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" + dbname + "'"));
  const std::string value(1000, 'x');
  std::string error;
  // libpq shows the server's parting notice on stderr.
  ::testing::internal::CaptureStderr();
  try {
    for (int i = 0; i < 100000; ++i) writer->write_row({"v"}, {value});
    writer->finish();
  } catch (const std::runtime_error& e) {
    error = e.what();
  }
  ::testing::internal::GetCapturedStderr();
  const std::string prefix =
      "SQL query COPY \"t\" (\"v\") FROM STDIN\nFailed with PGRES_FATAL_ERROR : ";
  EXPECT_EQ(0u, error.find(prefix)) << error;
  // Not libpq's own "no COPY in progress", which would hide why.
  EXPECT_EQ(std::string::npos, error.find("COPY in progress")) << error;
  EXPECT_LT(prefix.size() + 10, error.size()) << error;
}

// A value that the column's type refuses, on the last line, fails the run
// with the server's message and the CONTEXT line that names the COPY's
// row; the table keeps its rows, in either mode and whether the error comes
// at the end or in the middle of a long COPY.
TEST_F(PgSqlImportTest, RejectedValueFailsWithTheServersContext) {
  write("old.log", "RESULT n=1\nRESULT n=2\n");
  ASSERT_EQ("", run_import({"runs", path("old.log")})) << err;
  write("bad.log", "RESULT n=3\nRESULT n=4\nRESULT n=x\n");
  for (const char* mode : {"-1", "-A"}) {
    EXPECT_EQ("SQL query COPY \"public\".\"runs\" (\"n\") FROM STDIN\n"
              "Failed with PGRES_FATAL_ERROR : ERROR:  invalid input syntax for type bigint: "
              "\"x\"\nCONTEXT:  COPY runs, line 3, column n: \"x\"\n",
              run_import({"-A", mode, "runs", path("bad.log")}))
        << mode;
    EXPECT_EQ("1,2", scalar("SELECT string_agg(n::text, ',' ORDER BY n) FROM runs")) << mode;
  }
  std::string many = "RESULT n=1\nRESULT n=x\n";
  for (int i = 0; i < 200000; ++i) many += "RESULT n=" + std::to_string(i) + "\n";
  write("many.log", many);
  std::string error = run_import({"-A", "-1", "runs", path("many.log")});
  EXPECT_EQ(0u, error.find("SQL query COPY \"public\".\"runs\" (\"n\") FROM STDIN\n"
                           "Failed with PGRES_FATAL_ERROR : ERROR:  invalid input syntax for type "
                           "bigint: \"x\"\nCONTEXT:  COPY runs, line 2, column n: \"x\""))
      << error;
  EXPECT_EQ("1,2", scalar("SELECT string_agg(n::text, ',' ORDER BY n) FROM runs"));
}

// Each run of rows naming the same fields is one COPY, echoed once under
// -v -v; a row that leaves out a field leaves its column to the default.
TEST_F(PgSqlImportTest, RowsLeavingOutAFieldKeepTheDefault) {
  write("a.log", "RESULT n=1 d=5\nRESULT n=2\nRESULT n=3\nRESULT n=4 d=6\n");
  for (const char* mode : {"-1", "-A"}) {
    db->execute("DROP TABLE IF EXISTS runs; CREATE TABLE runs (n bigint, d bigint DEFAULT 42)");
    ASSERT_EQ("", run_import({"-v", "-v", "-A", mode, "runs", path("a.log")})) << err;
    EXPECT_EQ("5,42,42,6", scalar("SELECT string_agg(d::text, ',' ORDER BY n) FROM runs")) << mode;
    const std::string both = "COPY \"public\".\"runs\" (\"n\",\"d\") FROM STDIN\n";
    const std::string one = "COPY \"public\".\"runs\" (\"n\") FROM STDIN\n";
    size_t first = err.find(both);
    size_t second = err.find(one);
    size_t third = err.rfind(both);
    EXPECT_TRUE(first < second && second < third) << mode << "\n" << err;
    EXPECT_EQ(std::string::npos, err.find(one, second + 1)) << mode << "\n" << err;
    EXPECT_EQ(std::string::npos, err.find("INSERT")) << mode;
  }
}

// A temporary import streams into this session's own table, across files
// under -1.
TEST_F(PgSqlImportTest, TemporaryImportCopiesIntoTheSessionsTable) {
  write("a.log", "RESULT n=1 s=a\n");
  write("b.log", "RESULT n=2 s=b\\c\n");
  for (const char* mode : {"-1", "-d"}) {
    ASSERT_EQ("", run_import({"-T", mode, "runs", path("a.log"), path("b.log")})) << err;
    EXPECT_EQ("a,b\\c", scalar("SELECT string_agg(s, ',' ORDER BY n) FROM pg_temp.runs"));
  }
  EXPECT_EQ("0", scalar("SELECT count(*) FROM pg_tables WHERE schemaname = 'public'"));
}

}  // namespace
