#include "pgsql-database.h"

#include <cstring>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "conninfo-mask.h"
#include "connection.h"
#include "pgsql-copy.h"

namespace {

// Whether the defaults libpq fills in for a connection (from the
// environment and a service file) set a connect timeout.
bool defaults_set_timeout() {
  PQconninfoOption* defaults = PQconndefaults();
  bool set = false;
  for (PQconninfoOption* option = defaults; option != nullptr && option->keyword != nullptr;
       ++option) {
    if (std::strcmp(option->keyword, "connect_timeout") == 0) {
      set = option->val != nullptr && option->val[0] != '\0';
    }
  }
  PQconninfoFree(defaults);
  return set;
}

// Connects with params, taking timeout as the connect_timeout where
// neither params nor libpq's defaults give one.
PGconn* connect_with_timeout(const std::string& params, int timeout) {
  if (defaults_set_timeout()) return PQconnectdb(params.c_str());
  const std::string seconds = std::to_string(timeout);
  // params is read as a whole connection string in the place of dbname;
  // what it sets overrides the keywords before it.
  const char* const keywords[] = {"connect_timeout", "dbname", nullptr};
  const char* const values[] = {seconds.c_str(), params.c_str(), nullptr};
  return PQconnectdbParams(keywords, values, 1);
}

}  // namespace

std::string pgsql_failure_text(const std::string& sql, ExecStatusType status,
                               const char* message) {
  std::ostringstream text;
  text << "SQL query " << sql << "\nFailed with " << PQresStatus(status) << " : " << message;
  return text.str();
}

PgSqlDatabase::~PgSqlDatabase() { PQfinish(conn); }

bool PgSqlDatabase::initialize(const std::string& params) {
  // libpq's error texts may quote parts of params, the password included.
  const std::vector<std::string> secrets = conninfo_secrets(params);
  std::cerr << "Connecting to PostgreSQL database \""
            << mask_secrets(mask_password(params), secrets) << "\"." << std::endl;
  conn = fallback_timeout > 0 ? connect_with_timeout(params, fallback_timeout)
                              : PQconnectdb(params.c_str());
  if (PQstatus(conn) == CONNECTION_OK) return true;
  // libpq's text usually ends in a line feed of its own.
  std::cerr << "Connection to PostgreSQL failed: " << mask_secrets(errmsg(), secrets)
            << std::endl;
  return false;
}

std::string PgSqlDatabase::placeholder(unsigned index) { return numbered_placeholder(index); }

std::string PgSqlDatabase::quote_identifier(const std::string& name) {
  return double_quoted_identifier(name);
}

bool PgSqlDatabase::execute(const std::string& sql) {
  PGresult* res = PQexec(conn, sql.c_str());
  ExecStatusType status = PQresultStatus(res);
  PQclear(res);
  if (status == PGRES_COMMAND_OK) return true;
  if (status == PGRES_TUPLES_OK) {
    std::cerr << "SQL query " << sql << "\nReturn TUPLES!!!" << std::endl;
    return true;
  }
  throw std::runtime_error(pgsql_failure_text(sql, status, errmsg()));
}

// The object is in a handle only once its constructor has succeeded; a
// throwing constructor has already released its result.
SqlQueryHandle PgSqlDatabase::query(const std::string& sql) {
  return SqlQueryHandle(new PgSqlQuery(this, sql));
}

SqlQueryHandle PgSqlDatabase::query_params(const std::string& sql,
                                           const std::vector<std::string>& params) {
  return SqlQueryHandle(new PgSqlQuery(this, sql, params));
}

bool PgSqlDatabase::exist_table(const std::string& table) {
  std::vector<std::string> params(1, table);
  PgSqlQuery count(this, "SELECT COUNT(*) FROM pg_tables WHERE tablename = $1", params);
  if (!count.step()) throw std::runtime_error("exist_table() failed.");
  return count.text(0) != "0";
}

bool PgSqlDatabase::find_table(const std::string& table, bool temporary,
                               std::string* qualified) {
  // pg_temp names this session's own temporary schema, also before its
  // first temporary table has made it.  A permanent table goes to the
  // first schema of the search path that is not a temporary one: with
  // pg_temp named first, current_schema() is the temporary schema, and an
  // unqualified CREATE TABLE would make a temporary table there.
  static const char kPermanentSchema[] =
      "(SELECT s FROM unnest(current_schemas(false)) WITH ORDINALITY AS p(s, i)"
      " JOIN pg_namespace n ON n.nspname = p.s"
      " WHERE n.oid <> pg_my_temp_schema() AND NOT pg_is_other_temp_schema(n.oid)"
      " ORDER BY p.i LIMIT 1)";
  std::string schema = temporary
                           ? "(SELECT nspname FROM pg_namespace WHERE oid = pg_my_temp_schema())"
                           : kPermanentSchema;
  std::string qualifier = temporary ? "'pg_temp'" : kPermanentSchema;
  std::vector<std::string> params(1, table);
  PgSqlQuery found(this,
                   "SELECT " + qualifier + ", (SELECT COUNT(*) FROM pg_tables WHERE schemaname = " +
                       schema + " AND tablename = $1)",
                   params);
  if (!found.step()) throw std::runtime_error("find_table() failed.");
  if (found.is_null(0)) {
    throw std::runtime_error(
        "No schema for a permanent table: the search path names only the temporary schema.");
  }
  *qualified = quote_identifier(found.text(0)) + "." + quote_identifier(table);
  return found.text(1) != "0";
}

const char* PgSqlDatabase::errmsg() { return PQerrorMessage(conn); }

std::unique_ptr<SqlRowWriter> PgSqlDatabase::row_writer(const std::string& table, bool echo) {
  return std::unique_ptr<SqlRowWriter>(new PgSqlCopyWriter(conn, table, echo));
}

PgSqlQuery::PgSqlQuery(PgSqlDatabase* database, const std::string& sql)
    : SqlQueryImpl(sql), database(database), res(nullptr), cur_row(-1) {
  res = PQexec(database->connection(), sql.c_str());
  check_ran();
}

PgSqlQuery::PgSqlQuery(PgSqlDatabase* database, const std::string& sql,
                       const std::vector<std::string>& params)
    : SqlQueryImpl(sql), database(database), res(nullptr), cur_row(-1) {
  std::vector<const char*> values;
  values.reserve(params.size());
  for (const std::string& value : params) values.push_back(value.c_str());
  // libpq copies the values into its request during the call.
  res = PQexecParams(database->connection(), sql.c_str(), static_cast<int>(values.size()),
                     nullptr, values.empty() ? nullptr : values.data(), nullptr, nullptr, 0);
  check_ran();
}

PgSqlQuery::~PgSqlQuery() { PQclear(res); }

void PgSqlQuery::check_ran() {
  // A missing result (no memory, no connection) reads as PGRES_FATAL_ERROR.
  ExecStatusType status = PQresultStatus(res);
  if (status != PGRES_BAD_RESPONSE && status != PGRES_FATAL_ERROR) return;
  PQclear(res);
  res = nullptr;
  throw std::runtime_error(pgsql_failure_text(sql, status, database->errmsg()));
}

void PgSqlQuery::require_tuples() {
  if (PQresultStatus(res) == PGRES_TUPLES_OK) return;
  std::ostringstream message;
  message << "SQL query " << sql << "\nDid not return tuples : " << database->errmsg();
  throw std::runtime_error(message.str());
}

int PgSqlQuery::num_rows() {
  require_tuples();
  return PQntuples(res);
}

unsigned PgSqlQuery::num_cols() {
  require_tuples();
  return static_cast<unsigned>(PQnfields(res));
}

std::string PgSqlQuery::col_name(unsigned col) {
  const char* name = PQfname(res, static_cast<int>(col));
  return name ? std::string(name) : std::string();
}

bool PgSqlQuery::step() {
  // Past the end cur_row keeps counting; -1 never reaches the comparison.
  ++cur_row;
  return static_cast<unsigned>(cur_row) < static_cast<unsigned>(num_rows());
}

bool PgSqlQuery::is_null(unsigned col) { return is_null_at(cur_row, col); }

std::string PgSqlQuery::text(unsigned col) { return cell(cur_row, col); }

bool PgSqlQuery::is_null_at(unsigned row, unsigned col) {
  return PQgetisnull(res, static_cast<int>(row), static_cast<int>(col)) != 0;
}

std::string PgSqlQuery::text_at(unsigned row, unsigned col) {
  return cell(static_cast<int>(row), col);
}

std::string PgSqlQuery::cell(int row, unsigned col) {
  int length = PQgetlength(res, row, static_cast<int>(col));
  const char* value = PQgetvalue(res, row, static_cast<int>(col));
  // A NULL cell reads as "" with length 0.
  return value ? std::string(value, static_cast<size_t>(length)) : std::string();
}
