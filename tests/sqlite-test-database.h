// A fresh in-memory SQLite connection for unit tests.
#ifndef DOCWEAVE_TESTS_SQLITE_TEST_DATABASE_H_
#define DOCWEAVE_TESTS_SQLITE_TEST_DATABASE_H_

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sqlite-database.h"

class SQLiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db.reset(new SQLiteDatabase);
    testing::internal::CaptureStderr();
    bool opened = db->initialize(":memory:");
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(opened);
  }

  // The first cell of the first row of sql.
  std::string scalar(const std::string& sql) {
    SqlQueryHandle q = db->query(sql);
    EXPECT_TRUE(q->step()) << sql;
    return q->text(0);
  }

  // The message of the runtime error that f throws, or "" when none.
  template <typename F>
  static std::string error_of(F f) {
    try {
      f();
    } catch (const std::runtime_error& e) {
      return e.what();
    }
    return std::string();
  }

  std::unique_ptr<SQLiteDatabase> db;
};

#endif  // DOCWEAVE_TESTS_SQLITE_TEST_DATABASE_H_
