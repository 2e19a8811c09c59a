// The SQLite back end's row writer: one prepared INSERT per distinct list
// of column names, kept and reused from row to row.
//
// A row binds its values as text, without copying them, to the statement
// of its list of names and steps it; no query object and no SQL text is
// made per row.  The statements of the kKeptStatements lists used last are
// kept; a row with another list compiles its own and replaces the one
// used longest ago.  Failures throw the messages that query_params gives
// for the same INSERT (see sqlite_parse_failure, sqlite_step_failure):
// a kept statement that fails as if its table had changed is compiled
// afresh, so that the engine reports the change as it would have on a
// first row.  With echo, each row's INSERT text goes to stderr before it
// runs.  The writer must be gone before its connection is closed.
#ifndef DOCWEAVE_SQLITE_ROW_WRITER_H_
#define DOCWEAVE_SQLITE_ROW_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sql-row-writer.h"

class SQLiteDatabase;
struct sqlite3_stmt;

class SQLiteRowWriter : public SqlRowWriter {
 public:
  // Enough for logs that interleave a few kinds of lines; a log of ever
  // new lists compiles every row, as query_params would, but keeps no
  // more than this many statements.
  static const size_t kKeptStatements = 32;

  SQLiteRowWriter(SQLiteDatabase* database, const std::string& table, bool echo);
  // Finalizes every kept statement.
  ~SQLiteRowWriter() override;
  SQLiteRowWriter(const SQLiteRowWriter&) = delete;
  SQLiteRowWriter& operator=(const SQLiteRowWriter&) = delete;

  void write_row(const std::vector<std::string_view>& names,
                 const std::vector<std::string_view>& values) override;
  // Every row has been stepped when write_row returned: nothing is held.
  void finish() override {}

 private:
  struct Statement {
    std::vector<std::string> names;
    std::string sql;
    sqlite3_stmt* stmt = nullptr;  // null until compiled
    uint64_t last_use = 0;
  };

  // The kept statement entry for names, made (not compiled) when missing.
  Statement& statement_for(const std::vector<std::string_view>& names);
  void compile(Statement* statement);
  // Binds values and steps; the result code of the step.
  int step(Statement* statement, const std::vector<std::string_view>& values);
  [[noreturn]] void fail_step(Statement* statement);

  SQLiteDatabase* database_;
  std::string table_;
  bool echo_;
  std::vector<Statement> statements_;
  size_t last_ = 0;  // the entry the previous row used
  uint64_t uses_ = 0;
};

#endif  // DOCWEAVE_SQLITE_ROW_WRITER_H_
