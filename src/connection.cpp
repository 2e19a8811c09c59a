#include "connection.h"

#include <iostream>

#include "conninfo-mask.h"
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

// Both builds know the PostgreSQL words, so that the lite build masks
// their passwords too before it refuses them.
bool is_pgsql_word(const std::string& word) {
  return word == "postgresql" || word == "postgres" || word == "pgsql" ||
         word == "pg";
}

struct Specification {
  std::string word;  // lower-cased
  std::string params;
};

Specification split_specification(const std::string& specification) {
  std::string::size_type colon = specification.find(':');
  Specification split;
  split.word = lower_ascii(specification.substr(0, colon));
  if (colon != std::string::npos) split.params = specification.substr(colon + 1);
  // "postgresql://..." is a libpq URI as a whole: its scheme is the type
  // word, and libpq gets it back in front of the address.
  if (is_pgsql_word(split.word) && split.params.compare(0, 2, "//") == 0) {
    split.params = "postgresql:" + split.params;
  }
  return split;
}

// The passwords of a specification's connection string; none for other
// back ends.
std::vector<std::string> specification_secrets(const std::string& specification) {
  Specification split = split_specification(specification);
  if (!is_pgsql_word(split.word)) return std::vector<std::string>();
  return conninfo_secrets(split.params);
}

// The new connection becomes global before it opens; one that fails to
// open is dropped again, leaving no connection.
bool open_global(SqlDatabase* database, const std::string& params) {
  global_connection = database;
  if (database->initialize(params)) return true;
  disconnect_database();
  return false;
}

#ifdef DOCWEAVE_WITH_PGSQL
// Seconds the implicit PostgreSQL attempt waits, unless the user set a
// timeout of their own.
const int kDefaultConnectTimeout = 5;
#endif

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
    // falling back to the in-memory database.  Those defaults may reach a
    // host that accepts and never answers: the attempt must give up.
    if (open_global(new PgSqlDatabase(kDefaultConnectTimeout), std::string())) return true;
#endif
    return open_sqlite(":memory:");
  }

  Specification split = split_specification(specification);

#ifdef DOCWEAVE_WITH_PGSQL
  // params is the connection string; there is no fallback.
  if (is_pgsql_word(split.word)) return open_global(new PgSqlDatabase, split.params);
#endif
  if (is_sqlite_word(split.word)) return open_sqlite(split.params);

  std::cerr << "ERROR: unknown (or not compiled) SQL database type \"" << split.word
            << "\"!" << std::endl;
  return false;
}

std::string lasting_database_forms() {
#ifdef DOCWEAVE_WITH_PGSQL
  return "-D sqlite:<existing file> or -D pg:<connection>";
#else
  return "-D sqlite:<existing file>";
#endif
}

void disconnect_database() {
  delete global_connection;
  global_connection = nullptr;
}

std::vector<std::string> conninfo_secrets(const std::string& conninfo) {
#ifdef DOCWEAVE_WITH_PGSQL
  // libpq's own reading, where it accepts the string, is the one that
  // counts: it decodes what the hand-written reading may miss.
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &error);
  PQfreemem(error);
  if (options != nullptr) {
    std::vector<std::string> secrets;
    for (PQconninfoOption* option = options; option->keyword != nullptr; ++option) {
      std::string keyword = option->keyword;
      if ((keyword == "password" || keyword == "sslpassword") && option->val != nullptr &&
          option->val[0] != '\0') {
        secrets.push_back(option->val);
      }
    }
    PQconninfoFree(options);
    return secrets;
  }
#endif
  return read_secrets(conninfo);
}

std::string mask_specification_secrets(const std::string& text,
                                       const std::vector<std::string>& specifications) {
  std::vector<std::string> secrets;
  for (const std::string& specification : specifications) {
    std::vector<std::string> found = specification_secrets(specification);
    secrets.insert(secrets.end(), found.begin(), found.end());
  }
  // The passwords libpq reads go first: the hand reading may take a
  // different stretch of text for a value and hide only part of one, and
  // what it left would no longer be found whole.
  return mask_password(mask_secrets(text, secrets));
}
