// Test helpers for the SQL function library: evaluate one query on a plain
// in-memory connection and compare its first cell's type and value.
#ifndef DOCWEAVE_TESTS_SQLITE_EVAL_HELPER_H_
#define DOCWEAVE_TESTS_SQLITE_EVAL_HELPER_H_

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "sqlite-functions.h"

// What a query gave: the first row's first cell, or the error.
struct Outcome {
  int type = SQLITE_NULL;
  int64_t integer = 0;
  double real = 0;
  std::string error;  // non-empty when the statement failed
};

// Steps the whole statement, so an error in any row fails it.
inline Outcome evalSql(sqlite3* db, const std::string& sql) {
  Outcome outcome;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    outcome.error = "prepare: " + std::string(sqlite3_errmsg(db));
    return outcome;
  }
  bool first = true;
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    if (!first) continue;
    first = false;
    outcome.type = sqlite3_column_type(stmt, 0);
    outcome.integer = sqlite3_column_int64(stmt, 0);
    outcome.real = sqlite3_column_double(stmt, 0);
  }
  if (rc != SQLITE_DONE) outcome.error = sqlite3_errmsg(db);
  sqlite3_finalize(stmt);
  return outcome;
}

// Every row of a query as texts, NULL written "NULL"; a failing statement
// fails the test.
inline std::vector<std::vector<std::string>> textRows(sqlite3* db,
                                                      const std::string& sql) {
  std::vector<std::vector<std::string>> rows;
  sqlite3_stmt* stmt = nullptr;
  EXPECT_EQ(SQLITE_OK, sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr))
      << sql << ": " << sqlite3_errmsg(db);
  if (!stmt) return rows;
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    std::vector<std::string> row;
    for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
      const unsigned char* text = sqlite3_column_text(stmt, i);
      row.push_back(text ? reinterpret_cast<const char*>(text) : "NULL");
    }
    rows.push_back(row);
  }
  EXPECT_EQ(SQLITE_DONE, rc) << sql << ": " << sqlite3_errmsg(db);
  sqlite3_finalize(stmt);
  return rows;
}

// One expected outcome, built with Int, Real, Null or Error.
struct Expected {
  int type;
  int64_t integer;
  double real;
  std::string error;
};

inline Expected Int(int64_t v) { return {SQLITE_INTEGER, v, 0, ""}; }
inline Expected Real(double v) { return {SQLITE_FLOAT, 0, v, ""}; }
inline Expected Null() { return {SQLITE_NULL, 0, 0, ""}; }
inline Expected Error(int errnum) {
  return {SQLITE_NULL, 0, 0, std::strerror(errnum)};
}

inline void expectOutcome(const Expected& want, const Outcome& got) {
  EXPECT_EQ(want.error, got.error);
  if (!want.error.empty()) return;
  ASSERT_EQ(want.type, got.type);
  if (want.type == SQLITE_INTEGER) {
    EXPECT_EQ(want.integer, got.integer);
  } else if (want.type == SQLITE_FLOAT) {
    EXPECT_DOUBLE_EQ(want.real, got.real);
  }
}

// A fresh in-memory connection with the library registered.
class SqliteFunctionsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SQLITE_OK, sqlite3_open(":memory:", &db_));
    EXPECT_EQ(0, registerSqlFunctions(db_));
  }
  void TearDown() override { sqlite3_close(db_); }

  void exec(const std::string& sql) {
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr))
        << sql << ": " << sqlite3_errmsg(db_);
  }

  sqlite3* db_ = nullptr;
};

// A library callback called with a wrong argument count, and the assertion
// expression (as a regular expression) it must abort with.
struct ArgumentCountCase {
  void (*callback)(sqlite3_context*, int, sqlite3_value**);
  const char* name;
  int argc;
  const char* expression;
};

// Each case must abort with the library's assertion line for its callback.
inline void expectArgumentCountDeaths(const std::vector<ArgumentCountCase>& cases) {
  for (const ArgumentCountCase& c : cases) {
    std::string pattern = std::string("src/sqlite-functions:[0-9]+ void ") + c.name +
                          "\\(sqlite3_context\\*, int, sqlite3_value\\*\\*\\): "
                          "Assertion '" + c.expression + "' failed!";
    EXPECT_DEATH(c.callback(nullptr, c.argc, nullptr), pattern) << c.name;
  }
}

#endif  // DOCWEAVE_TESTS_SQLITE_EVAL_HELPER_H_
