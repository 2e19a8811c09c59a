// Connection selection cases that hold in both builds; included by the
// full and the lite test of the connection.
#ifndef DOCWEAVE_TESTS_CONNECTION_SHARED_TESTS_H_
#define DOCWEAVE_TESTS_CONNECTION_SHARED_TESTS_H_

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "connection.h"
#include "sql-database.h"

class ConnectionTest : public ::testing::Test {
 protected:
  void TearDown() override { disconnect_database(); }

  // connect_database with its standard error captured into *err.
  static bool connect(const std::string& spec, std::string* err) {
    testing::internal::CaptureStderr();
    bool ok = connect_database(spec);
    *err = testing::internal::GetCapturedStderr();
    return ok;
  }

  // The file behind the main database of the global connection; empty
  // for an in-memory database.
  static std::string main_file() {
    SqlQueryHandle q = global_connection->query(
        "SELECT file FROM pragma_database_list WHERE name = 'main'");
    EXPECT_TRUE(q->step());
    return q->text(0);
  }

  // spec names no back end of this build: the type word is reported and
  // no connection is left.
  static void expect_unknown_type(const char* spec, const char* word) {
    std::string err;
    EXPECT_FALSE(connect(spec, &err)) << spec;
    EXPECT_EQ(std::string("ERROR: unknown (or not compiled) SQL database type \"") +
                  word + "\"!\n",
              err);
    EXPECT_EQ(nullptr, global_connection) << spec;
  }

  // A fresh directory, its name holding a ":" and upper-case letters.
  static std::string scratch_dir() {
    std::string dir = testing::TempDir() + "Conn:Test-" + std::to_string(getpid());
    mkdir(dir.c_str(), 0700);
    return dir;
  }
};

// A sandbox's guard decides every specification before it is looked at;
// a refused one fails quietly and leaves no connection.
TEST_F(ConnectionTest, OutsideAccessGuardDecidesEverySpecification) {
  outside_access_guard = [](OutsideAccess kind, const std::string& specification) {
    return kind == ACCESS_DATABASE && specification == "sqlite:";
  };
  std::string err;
  EXPECT_TRUE(connect("sqlite:", &err));
  EXPECT_FALSE(connect("lite:", &err));
  EXPECT_EQ("", err);
  EXPECT_EQ(nullptr, global_connection);
  EXPECT_FALSE(connect("", &err));
  EXPECT_EQ(nullptr, global_connection);
  outside_access_guard = nullptr;
}

TEST_F(ConnectionTest, SQLiteWordsWithoutFileOpenMemory) {
  for (const char* spec : {"sqlite", "sqlite:", "SQLite:", "LITE", "lite:"}) {
    std::string err;
    ASSERT_TRUE(connect(spec, &err)) << spec;
    EXPECT_EQ("Connecting to SQLite3 database \":memory:\".\n", err) << spec;
    ASSERT_NE(nullptr, global_connection);
    EXPECT_EQ(DB_SQLITE, global_connection->type());
    EXPECT_EQ("", main_file()) << spec;
  }
}

TEST_F(ConnectionTest, ParametersAfterTheFirstColonNameTheFile) {
  std::string dir = scratch_dir();
  std::string path = dir + "/Data.db";
  std::ofstream(path).close();
  for (const char* word : {"sqlite", "SQLite", "lite"}) {
    std::string err;
    ASSERT_TRUE(connect(word + (":" + path), &err)) << word;
    EXPECT_EQ("Connecting to SQLite3 database \"" + path + "\".\n", err);
    EXPECT_EQ(path, main_file());
  }
  disconnect_database();
  std::remove(path.c_str());
  rmdir(dir.c_str());
}

TEST_F(ConnectionTest, UnknownTypeWordIsReportedLowerCased) {
  const struct { const char* spec; const char* word; } cases[] = {
      {"data.db", "data.db"},
      {"MySQL:host=x", "mysql"},
      {"sqlite3:x.db", "sqlite3"},
      {":memory:", ""},
      {" sqlite:", " sqlite"},
  };
  for (const auto& c : cases) {
    // The previous connection is closed before the attempt.
    ASSERT_TRUE(connect_database("sqlite:"));
    expect_unknown_type(c.spec, c.word);
  }
}

TEST_F(ConnectionTest, FailedOpenLeavesNoConnection) {
  ASSERT_TRUE(connect_database("sqlite:"));
  std::string dir = scratch_dir();
  std::string missing = dir + "/missing.db";
  std::string err;
  EXPECT_FALSE(connect("sqlite:" + missing, &err));
  EXPECT_EQ("Connecting to SQLite3 database \"" + missing + "\".\n"
            "Connection to SQLite3 failed: unable to open database file\n",
            err);
  EXPECT_EQ(nullptr, global_connection);
  EXPECT_FALSE(std::ifstream(missing).good());
  rmdir(dir.c_str());
}

TEST_F(ConnectionTest, DisconnectWithoutConnectionDoesNothing) {
  disconnect_database();
  EXPECT_EQ(nullptr, global_connection);
  ASSERT_TRUE(connect_database("lite"));
  disconnect_database();
  EXPECT_EQ(nullptr, global_connection);
  disconnect_database();
  EXPECT_EQ(nullptr, global_connection);
}

#endif  // DOCWEAVE_TESTS_CONNECTION_SHARED_TESTS_H_
