// PostgreSQL back end over libpq; built into the full binary only.
//
// A PgSqlQuery holds the complete result of one statement in client
// memory, so every row is addressable at once and cache_all_rows() has
// nothing to do.  Differences from the SQLite back end that callers see:
//  - query() runs every statement of its text; the handle holds the last
//    one's result.  query_params() takes a single statement.
//  - execute() of a statement that returns rows prints a warning ending in
//    "Return TUPLES!!!" on stderr and discards the rows.
//  - num_rows(), num_cols() and step() on a result without a row set
//    (INSERT, CREATE, an empty text) throw
//    "SQL query <sql>\nDid not return tuples : <errmsg>".
//  - parameter values are copied into the request; a value ends at its
//    first NUL byte.
//  - exist_table() counts tables of that name in every schema, temporary
//    tables and system catalogs included.
//  - row_writer() streams rows through COPY (pgsql-copy.h), not INSERT.
#ifndef DOCWEAVE_PGSQL_DATABASE_H_
#define DOCWEAVE_PGSQL_DATABASE_H_

#include <memory>
#include <string>
#include <vector>

#include <libpq-fe.h>

#include "sql-database.h"

// "SQL query <sql>\nFailed with <status> : <message>", the form of every
// failed statement of this back end.
std::string pgsql_failure_text(const std::string& sql, ExecStatusType status,
                               const char* message);

class PgSqlDatabase : public SqlDatabase {
 public:
  PgSqlDatabase() : conn(nullptr) {}
  // As above, but initialize() gives up connecting after timeout_seconds
  // unless libpq's defaults (PGCONNECT_TIMEOUT, a PGSERVICE entry) or the
  // connection string set a connect_timeout.
  explicit PgSqlDatabase(int timeout_seconds)
      : conn(nullptr), fallback_timeout(timeout_seconds) {}
  // Finishes the connection whether or not it was ever made.
  ~PgSqlDatabase() override;

  DatabaseType type() override { return DB_PGSQL; }
  // params is a libpq connection string (keyword/value or URI); empty
  // takes every setting from libpq's defaults.  The progress line shows
  // params with any password masked.
  bool initialize(const std::string& params) override;
  std::string placeholder(unsigned index) override;
  std::string quote_identifier(const std::string& name) override;
  // Throws "SQL query <sql>\nFailed with <status> : <errmsg>" for any
  // status but PGRES_COMMAND_OK and PGRES_TUPLES_OK.
  bool execute(const std::string& sql) override;
  // Throw "SQL query <sql>\nFailed with <status> : <errmsg>" when the
  // server rejects the statement.
  SqlQueryHandle query(const std::string& sql) override;
  SqlQueryHandle query_params(const std::string& sql,
                              const std::vector<std::string>& params) override;
  bool exist_table(const std::string& table) override;
  // Temporary: this session's pg_my_temp_schema(), qualified as pg_temp;
  // otherwise the first schema of current_schemas(false) that is not a
  // temporary one.  The name is the exact, case-sensitive relation name.
  // Throws "No schema for a permanent table: the search path names only
  // the temporary schema." when a permanent table has no such schema.
  bool find_table(const std::string& table, bool temporary, std::string* qualified) override;
  const char* errmsg() override;
  // Rows go in through COPY (pgsql-copy.h).
  std::unique_ptr<SqlRowWriter> row_writer(const std::string& table, bool echo) override;

  // The libpq handle; null before initialize(), kept after a failed one.
  PGconn* connection() { return conn; }

 private:
  PGconn* conn;
  int fallback_timeout = 0;  // 0: libpq's own behaviour

  PgSqlDatabase(const PgSqlDatabase&) = delete;
  PgSqlDatabase& operator=(const PgSqlDatabase&) = delete;
};

class PgSqlQuery : public SqlQueryImpl {
 public:
  // Both run the statement before returning and throw when it fails.
  PgSqlQuery(PgSqlDatabase* database, const std::string& sql);
  PgSqlQuery(PgSqlDatabase* database, const std::string& sql,
             const std::vector<std::string>& params);
  ~PgSqlQuery() override;

  int num_rows() override;
  unsigned num_cols() override;
  std::string col_name(unsigned col) override;
  int current_row() override { return cur_row; }
  // After the last row it keeps returning false while current_row() grows.
  bool step() override;
  bool is_null(unsigned col) override;
  std::string text(unsigned col) override;
  void cache_all_rows() override {}
  bool is_null_at(unsigned row, unsigned col) override;
  // The whole value, NUL bytes included.
  std::string text_at(unsigned row, unsigned col) override;

 private:
  PgSqlDatabase* database;  // not owned; supplies the error texts
  PGresult* res;            // owned
  int cur_row;

  // Throws unless the statement ran; frees res first so nothing leaks.
  void check_ran();
  // Throws the "Did not return tuples" error unless res holds rows.
  void require_tuples();
  std::string cell(int row, unsigned col);

  PgSqlQuery(const PgSqlQuery&) = delete;
  PgSqlQuery& operator=(const PgSqlQuery&) = delete;
};

#endif  // DOCWEAVE_PGSQL_DATABASE_H_
