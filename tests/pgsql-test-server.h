// The PostgreSQL server that tests/pg/pg-server.sh starts for a test run,
// and a fixture giving each test a database of its own on it, so that tests
// running in parallel never see each other's tables.
#ifndef DOCWEAVE_TESTS_PGSQL_TEST_SERVER_H_
#define DOCWEAVE_TESTS_PGSQL_TEST_SERVER_H_

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>

#include "pgsql-database.h"

namespace pgtest {

// The first line of a file in the server's state directory, or "".
inline std::string state_file(const std::string& name) {
  const char* state = std::getenv("DOCWEAVE_PG_STATE");
  if (!state) return std::string();
  std::ifstream in(std::string(state) + "/" + name);
  std::string line;
  std::getline(in, line);
  return line;
}

// Why there is no server, or "" when there is one.
inline std::string missing_server_reason() {
  if (!std::getenv("DOCWEAVE_PG_STATE")) {
    return "DOCWEAVE_PG_STATE is not set; run this test through ctest";
  }
  if (!state_file("conninfo").empty()) return std::string();
  std::string skip = state_file("skip");
  return skip.empty() ? "the PostgreSQL test server is not running" : skip;
}

// Connection string of the server's database "postgres" (Unix socket).
inline std::string admin_conninfo() { return state_file("conninfo"); }

// The same conninfo with dbname replaced.
inline std::string conninfo_for(const std::string& dbname) {
  return admin_conninfo() + " dbname=" + dbname;
}

// A database name made from the running test's name.
inline std::string database_name_for_test() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = "dw_";
  for (char c : std::string(info->test_suite_name()) + "_" + info->name()) {
    name += std::isalnum(static_cast<unsigned char>(c))
                ? static_cast<char>(std::tolower(static_cast<unsigned char>(c)))
                : '_';
  }
  return name.substr(0, 63);
}

// Runs statements as the superuser on database "postgres".
inline void admin_execute(const std::string& sql) {
  // Its progress line and the server's notices would only be noise.
  ::testing::internal::CaptureStderr();
  std::string error;
  {
    PgSqlDatabase admin;
    try {
      if (admin.initialize(admin_conninfo())) admin.execute(sql);
    } catch (const std::exception& e) {
      error = e.what();
    }
  }
  std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ("", error);
  ASSERT_EQ(std::string::npos, log.find("failed")) << log;
}

// Each test gets a fresh database named after it and an open connection
// `db` to it; both go at the end of the test.
class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string reason = missing_server_reason();
    if (!reason.empty()) GTEST_SKIP() << reason;
    dbname = database_name_for_test();
    ASSERT_NO_FATAL_FAILURE(admin_execute("DROP DATABASE IF EXISTS \"" + dbname +
                                          "\" WITH (FORCE)"));
    ASSERT_NO_FATAL_FAILURE(admin_execute("CREATE DATABASE \"" + dbname + "\""));
    db = new PgSqlDatabase;
    ::testing::internal::CaptureStderr();
    bool open = db->initialize(conninfo_for(dbname));
    std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(open) << log;
  }

  void TearDown() override {
    delete db;
    db = nullptr;
    if (!dbname.empty()) admin_execute("DROP DATABASE IF EXISTS \"" + dbname + "\" WITH (FORCE)");
  }

  std::string dbname;
  PgSqlDatabase* db = nullptr;
};

}  // namespace pgtest

#endif  // DOCWEAVE_TESTS_PGSQL_TEST_SERVER_H_
