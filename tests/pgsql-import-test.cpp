// The importer on a real PostgreSQL connection, as a document's IMPORT-DATA
// runs it: the connection is the caller's and outlives each import.
#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "connection.h"
#include "data-importer.h"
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

}  // namespace
