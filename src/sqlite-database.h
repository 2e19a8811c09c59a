// SQLite 3 back end: a connection to a database file or ":memory:", and
// the result of one statement on it.
//
// What callers of this back end see, beyond the shared contracts:
//  - query() and query_params() compile only the first statement of their
//    text and step it once before returning, so a statement without rows
//    has completed when the handle arrives; the rest of the text is ignored.
//  - execute() runs every statement of its text and discards any rows.
//  - num_rows() is -1 until cache_all_rows() has run.
//  - num_cols() is 0 and step() false for a statement without result columns.
//  - text_at() ends at the cell's first NUL byte; text() keeps every byte.
//  - query_params() binds the values without copying them: the caller keeps
//    the vector and its strings alive and unchanged until the query is gone.
//    Placeholders are numbered by their first appearance in the text.
//  - exist_table() counts permanent and temporary tables, not views.
//  - find_table() compares names without regard to ASCII case, as the
//    engine does.
#ifndef DOCWEAVE_SQLITE_DATABASE_H_
#define DOCWEAVE_SQLITE_DATABASE_H_

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "sql-database.h"

struct sqlite3;
struct sqlite3_stmt;

// The two failures of a statement as every path of this back end that
// compiles or steps one reports them:
//   "SQL query parse <sql>\nFailed at <tail> : <errmsg>" for one that
//   cannot be compiled (tail: the text from where the engine stopped), and
//   "SQL query <sql>\nFailed : <errmsg>" for one whose first step failed.
std::string sqlite_parse_failure(const std::string& sql, const char* tail, const char* errmsg);
std::string sqlite_step_failure(const std::string& sql, const char* errmsg);

class SQLiteDatabase : public SqlDatabase {
 public:
  SQLiteDatabase() : db(nullptr), spare_stmt(nullptr) {}
  // Finalizes the spare statement and closes db when it is open.
  ~SQLiteDatabase() override;

  DatabaseType type() override { return DB_SQLITE; }
  // Opens an existing database file (never creates one) or ":memory:" and
  // registers the extra SQL functions on it.
  bool initialize(const std::string& params) override;
  std::string placeholder(unsigned index) override;
  std::string quote_identifier(const std::string& name) override;
  // Throws "SQL query \"<sql>\"\nFailed at <exec error> : <errmsg>".
  bool execute(const std::string& sql) override;
  SqlQueryHandle query(const std::string& sql) override;
  SqlQueryHandle query_params(const std::string& sql,
                              const std::vector<std::string>& params) override;
  // Throws "exist_table() failed." when the count yields no row.
  bool exist_table(const std::string& table) override;
  // Temporary: the "temp" schema; otherwise "main", never an attached
  // database.  Throws "find_table() failed." when the count yields no row.
  bool find_table(const std::string& table, bool temporary, std::string* qualified) override;
  const char* errmsg() override;
  // One prepared INSERT per list of column names, kept for the writer's
  // life (see SQLiteRowWriter).
  std::unique_ptr<SqlRowWriter> row_writer(const std::string& table, bool echo) override;

  sqlite3* handle() { return db; }

  // Statement reuse for query_params: a parameter query hands its compiled
  // statement back when it is deleted, and the next parameter query with
  // the very same text takes it instead of compiling again.  One statement
  // is kept; a different text replaces it.
  //
  // Returns the kept statement for sql (reset, bindings cleared) and gives
  // up ownership of it, or null when none is kept for that text.
  sqlite3_stmt* take_statement(const std::string& sql);
  // Takes ownership of stmt, compiled from sql, for a later take_statement.
  void keep_statement(sqlite3_stmt* stmt, const std::string& sql);

 private:
  sqlite3* db;
  sqlite3_stmt* spare_stmt;
  std::string spare_sql;

  SQLiteDatabase(const SQLiteDatabase&) = delete;
  SQLiteDatabase& operator=(const SQLiteDatabase&) = delete;
};

// One cached cell: whether it was SQL NULL (its text is then empty) and
// where its text ends in the cache's arena; it begins where the previous
// cell's ends.
struct CachedCell {
  size_t end;
  bool null;
};

// The rows of an SQLite result, stored by cache_all_rows(): the texts of
// all cells, each cut at its first NUL byte, run together in one arena in
// row order, and a CachedCell per cell.  A large result costs its bytes and
// a few per cell, in a handful of allocations, not one string per cell and
// a vector per row.
class SqlDataCache {
 protected:
  SqlDataCache() : complete(false), row_count(0), col_count(0) {}

  // Appends the next cell of the row being stored.
  void add_cell(bool null, const char* text);
  // Counts the row whose col_count cells were added last.
  void end_row() { ++row_count; }
  size_t cell_begin(size_t cell) const { return cell == 0 ? 0 : cells[cell - 1].end; }
  size_t cell_index(unsigned row, unsigned col) const {
    return static_cast<size_t>(row) * col_count + col;
  }

  bool complete;
  size_t row_count;
  unsigned col_count;
  std::string texts;
  std::vector<CachedCell> cells;  // by cell_index(r, c)
};

class SQLiteQuery : public SqlQueryImpl, private SqlDataCache {
 public:
  enum { ROW_FIRST_PENDING = -1, ROW_EMPTY_RESULT = -2 };

  // Compile the first statement of sql, bind params[i] to parameter i + 1
  // (second form) and take the first step.  Throw
  //   "SQL query parse <sql>\nFailed at <rest of text> : <errmsg>"
  // when it cannot be compiled, and "SQL query <sql>\nFailed : <errmsg>"
  // when the first step fails.
  SQLiteQuery(SQLiteDatabase* database, const std::string& sql);
  SQLiteQuery(SQLiteDatabase* database, const std::string& sql,
              const std::vector<std::string>& params);
  ~SQLiteQuery() override;

  int num_rows() override;
  unsigned num_cols() override;
  std::string col_name(unsigned col) override;
  int current_row() override { return cur_row; }
  // Throws "SQL query <sql>\nStep failed : <errmsg>".  Once the statement
  // has finished, every further call returns false without running it.
  bool step() override;
  bool is_null(unsigned col) override;
  std::string text(unsigned col) override;
  // Stores the rows not yet stepped; a second call does nothing.
  void cache_all_rows() override;
  bool is_null_at(unsigned row, unsigned col) override;
  std::string text_at(unsigned row, unsigned col) override;

 private:
  void compile();
  void bind(const std::vector<std::string>& params);
  // Returns the engine's result of the first step when it is neither a row
  // nor the end, after recording the state otherwise.
  int first_step();
  void throw_first_step_failure();

  SQLiteDatabase* database;
  sqlite3_stmt* stmt;
  int cur_row;
  bool finished;
  // Parameter queries hand their statement back to the connection.
  bool reusable;

  SQLiteQuery(const SQLiteQuery&) = delete;
  SQLiteQuery& operator=(const SQLiteQuery&) = delete;
};

#endif  // DOCWEAVE_SQLITE_DATABASE_H_
