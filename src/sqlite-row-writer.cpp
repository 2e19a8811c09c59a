/*
 * Each row looks up or creates the entry for its column names, compiles its INSERT if the entry
 * has no statement, then binds and steps it. Every successful step ends in a reset, so a kept
 * statement is ready to be bound again. A failure leaves as an exception, with its message built
 * before any cleanup.
 */
#include "sqlite-row-writer.h"

#include <sqlite3.h>

#include <iostream>
#include <stdexcept>

#include "sqlite-database.h"

namespace {

bool stepped(int rc) { return rc == SQLITE_ROW || rc == SQLITE_DONE; }

}  // namespace

SQLiteRowWriter::SQLiteRowWriter(SQLiteDatabase* database, const std::string& table, bool echo)
    : database_(database), table_(table), echo_(echo) {}

SQLiteRowWriter::~SQLiteRowWriter() {
  for (Statement& statement : statements_) sqlite3_finalize(statement.stmt);
}

void SQLiteRowWriter::write_row(const std::vector<std::string_view>& names,
                                const std::vector<std::string_view>& values) {
  Statement& statement = statement_for(names);
  if (echo_) std::cerr << statement.sql << "\n";
  if (statement.stmt != nullptr) {
    const int rc = step(&statement, values);
    if (stepped(rc)) return;
    // Other codes, such as a constraint violation, concern this row rather than the compiled
    // statement, so they throw at once and the statement stays kept.
    if (rc != SQLITE_ERROR && rc != SQLITE_SCHEMA) fail_step(&statement);
    sqlite3_finalize(statement.stmt);
    // Null must be in place before compile(): if that throws, the next row with these names
    // compiles again instead of stepping a finalized statement.
    statement.stmt = nullptr;
  }
  compile(&statement);
  if (!stepped(step(&statement, values))) fail_step(&statement);
}

SQLiteRowWriter::Statement& SQLiteRowWriter::statement_for(
    const std::vector<std::string_view>& names) {
  ++uses_;
  // Consecutive lines of a log mostly name the same fields.
  if (last_ < statements_.size() && same_column_names(statements_[last_].names, names)) {
    statements_[last_].last_use = uses_;
    return statements_[last_];
  }
  // One pass looks for a match and the least recent entry: with last_use 7, 3, 9 and no match,
  // oldest ends at 1.
  size_t oldest = 0;
  for (size_t i = 0; i < statements_.size(); ++i) {
    if (same_column_names(statements_[i].names, names)) {
      last_ = i;
      statements_[i].last_use = uses_;
      return statements_[i];
    }
    if (statements_[i].last_use < statements_[oldest].last_use) oldest = i;
  }
  if (statements_.size() < kKeptStatements) {
    oldest = statements_.size();
    statements_.emplace_back();
  }
  Statement& statement = statements_[oldest];
  // A newly added entry holds null here, which sqlite3_finalize ignores.
  sqlite3_finalize(statement.stmt);
  statement.stmt = nullptr;
  // The views belong to the caller's row, so the entry keeps its own copies for later comparisons.
  statement.names.assign(names.begin(), names.end());
  statement.sql = insert_statement(database_, table_, names);
  statement.last_use = uses_;
  last_ = oldest;
  return statement;
}

void SQLiteRowWriter::compile(Statement* statement) {
  const std::string& sql = statement->sql;
  const char* tail = sql.c_str();
  // The byte count includes the terminating NUL, which lets the engine
  // skip copying the text.
  if (sqlite3_prepare_v2(database_->handle(), sql.c_str(), static_cast<int>(sql.size() + 1),
                         &statement->stmt, &tail) == SQLITE_OK &&
      statement->stmt != nullptr) {
    return;
  }
  const std::string message = sqlite_parse_failure(sql, tail, database_->errmsg());
  sqlite3_finalize(statement->stmt);
  statement->stmt = nullptr;
  throw std::runtime_error(message);
}

int SQLiteRowWriter::step(Statement* statement, const std::vector<std::string_view>& values) {
  sqlite3_stmt* stmt = statement->stmt;
  for (size_t i = 0; i < values.size(); ++i) {
    // An empty value is an empty text, never NULL: a view may have no
    // bytes to point at.
    const char* text = values[i].data() != nullptr ? values[i].data() : "";
    // SQLite numbers parameters from 1, so values[0] goes to parameter 1.
    const int rc = sqlite3_bind_text64(stmt, static_cast<int>(i + 1), text, values[i].size(),
                                       SQLITE_STATIC, SQLITE_UTF8);
    if (rc != SQLITE_OK) fail_step(statement);
  }
  const int rc = sqlite3_step(stmt);
  // Reset at once: a statement left mid-result holds its lock, and the
  // bound values live only for this call.
  if (stepped(rc)) sqlite3_reset(stmt);
  // A failed statement is returned without a reset: write_row either finalizes it or passes it to
  // fail_step.
  return rc;
}

void SQLiteRowWriter::fail_step(Statement* statement) {
  // The message is copied first because the reset may change the connection's error text.
  const std::string message = sqlite_step_failure(statement->sql, database_->errmsg());
  sqlite3_reset(statement->stmt);
  throw std::runtime_error(message);
}
