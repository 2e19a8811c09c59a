#include "connection.h"

#include <iostream>

#include "sql-database.h"
#include "sqlite-database.h"
#ifdef DOCWEAVE_WITH_PGSQL
#include "pgsql-database.h"
#endif

SqlDatabase* global_connection = nullptr;
int global_verbosity = 0;
bool check_output = false;
std::vector<std::string> selected_ranges;
bool (*outside_access_guard)(OutsideAccess kind, const std::string& name) = nullptr;

namespace {

std::string lower_ascii(std::string word) {
  for (char& c : word) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return word;
}

bool is_sqlite_word(const std::string& word) {
  return word == "sqlite" || word == "lite";
}

#ifdef DOCWEAVE_WITH_PGSQL
bool is_pgsql_word(const std::string& word) {
  return word == "postgresql" || word == "postgres" || word == "pgsql" ||
         word == "pg";
}
#endif

// The new connection becomes global before it opens; one that fails to
// open is dropped again, leaving no connection.
bool open_global(SqlDatabase* database, const std::string& params) {
  global_connection = database;
  if (database->initialize(params)) return true;
  disconnect_database();
  return false;
}

bool open_sqlite(const std::string& file) {
  return open_global(new SQLiteDatabase, file.empty() ? ":memory:" : file);
}

}  // namespace

bool connect_database(const std::string& specification) {
  disconnect_database();
  if (outside_access_guard != nullptr &&
      !outside_access_guard(ACCESS_DATABASE, specification)) {
    return false;
  }

  if (specification.empty()) {
#ifdef DOCWEAVE_WITH_PGSQL
    // PostgreSQL with the client library's defaults is tried first,
    // falling back to the in-memory database.
    if (open_global(new PgSqlDatabase, std::string())) return true;
#endif
    return open_sqlite(":memory:");
  }

  std::string::size_type colon = specification.find(':');
  std::string word = lower_ascii(specification.substr(0, colon));
  std::string params =
      colon == std::string::npos ? std::string() : specification.substr(colon + 1);

#ifdef DOCWEAVE_WITH_PGSQL
  // params is the connection string; there is no fallback.
  if (is_pgsql_word(word)) return open_global(new PgSqlDatabase, params);
#endif
  if (is_sqlite_word(word)) return open_sqlite(params);

  std::cerr << "ERROR: unknown (or not compiled) SQL database type \"" << word
            << "\"!" << std::endl;
  return false;
}

void disconnect_database() {
  delete global_connection;
  global_connection = nullptr;
}
