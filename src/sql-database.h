// Abstract database connection and query result shared by every back end.
//
// A connection (SqlDatabase) is created without arguments, opened once with
// initialize(), and deleted through its base pointer.  A query result is
// held through a SqlQueryHandle; the last copy of the handle deletes it.
// Every handle of a connection's queries must be released before that
// connection is deleted, because a query asks its connection for error texts.
//
// Failures are reported as std::runtime_error whose message begins
// "SQL query " followed by the statement, a line feed and the detail.
#ifndef DOCWEAVE_SQL_DATABASE_H_
#define DOCWEAVE_SQL_DATABASE_H_

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "sql-row-writer.h"

enum DatabaseType { DB_PGSQL = 0, DB_SQLITE = 2 };

// The result of one executed statement.  Read it either row by row (step,
// then is_null/text/current_row) or, directly after the query, by index
// (cache_all_rows, then num_rows/is_null_at/text_at) -- never both.
// Row and column indexes are not validated; callers stay within range.
class SqlQueryImpl {
 public:
  explicit SqlQueryImpl(const std::string& sql);
  virtual ~SqlQueryImpl();

  virtual int num_rows() = 0;
  virtual unsigned num_cols() = 0;
  virtual std::string col_name(unsigned col) = 0;
  // Rebuilds column_map from the result's column names; with duplicate
  // names the later column's index wins.
  virtual void map_column_names();
  virtual bool has_column(const std::string& name);
  // Throws "SQL query <sql>\nColumn <name> not found in result!" when
  // the name is not in column_map.
  virtual unsigned column_index(const std::string& name);
  virtual int current_row() = 0;
  virtual bool step() = 0;
  virtual bool is_null(unsigned col) = 0;
  virtual std::string text(unsigned col) = 0;
  virtual void cache_all_rows() = 0;
  virtual bool is_null_at(unsigned row, unsigned col) = 0;
  virtual std::string text_at(unsigned row, unsigned col) = 0;

  const std::string& query_text() const { return sql; }

  // The whole result as a boxed plain-text table, every line ending in
  // '\n'.  Call on a fresh result, before any step().
  std::string render_text_table();
  // The same table as its lines, without line feeds, each preceded by
  // indent spaces: the form a document holds, built without the whole
  // text or a copy of the cells.
  std::vector<std::string> text_table_lines(int indent);

 protected:
  std::string sql;
  std::map<std::string, unsigned> column_map;
};

typedef boost::shared_ptr<SqlQueryImpl> SqlQueryHandle;

// The placeholder and identifier forms that every back end shares.
// "$" followed by index + 1.
std::string numbered_placeholder(unsigned index);
// The name in double quotes, inner double quotes doubled.
std::string double_quoted_identifier(const std::string& name);

class SqlDatabase {
 public:
  virtual ~SqlDatabase() {}

  virtual DatabaseType type() = 0;
  // Opens the connection; writes a progress line and, on failure, a failure
  // line to stderr.  Returns false on failure and never throws.
  virtual bool initialize(const std::string& params) = 0;
  // "$" followed by index + 1.
  virtual std::string placeholder(unsigned index) = 0;
  // The name in double quotes, inner double quotes doubled.
  virtual std::string quote_identifier(const std::string& name) = 0;
  // Runs statements whose rows are not wanted; throws on failure, else true.
  virtual bool execute(const std::string& sql) = 0;
  // Runs the statement before returning; never returns an empty handle.
  virtual SqlQueryHandle query(const std::string& sql) = 0;
  // As query, params[i] being the text value of placeholder "$<i+1>".
  // On SQLite the values are bound without copying: keep params alive and
  // unchanged until the query object is gone.
  virtual SqlQueryHandle query_params(const std::string& sql,
                                      const std::vector<std::string>& params) = 0;
  virtual bool exist_table(const std::string& table) = 0;
  // Looks for a table named `table` only in the schema where this
  // connection's CREATE TEMPORARY TABLE (temporary) or CREATE TABLE (not
  // temporary) puts a new table; other schemas, and other connections'
  // temporary tables, are not looked at.  Names compare as the back end
  // compares identifiers.  Sets *qualified to the name qualified with that
  // schema, the form to DROP and INSERT INTO, whether or not the table is
  // there, and returns whether it is.  Throws when the back end has no
  // schema for a table of that kind.
  virtual bool find_table(const std::string& table, bool temporary,
                          std::string* qualified) = 0;
  virtual const char* errmsg() = 0;
  // A writer of rows into table (qualified, as find_table gives it) inside
  // the open transaction.  With echo, each statement text it runs goes to
  // stderr first.  This form runs one INSERT per row; a back end may
  // override it with a faster one.
  virtual std::unique_ptr<SqlRowWriter> row_writer(const std::string& table, bool echo) {
    return std::unique_ptr<SqlRowWriter>(new InsertRowWriter(this, table, echo));
  }
};

#endif  // DOCWEAVE_SQL_DATABASE_H_
