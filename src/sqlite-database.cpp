#include "sqlite-database.h"

#include <sqlite3.h>

#include <iostream>
#include <sstream>
#include <stdexcept>

#include <boost/make_shared.hpp>

#include "sqlite-functions.h"

namespace {

bool stepped(int rc) { return rc == SQLITE_ROW || rc == SQLITE_DONE; }

}  // namespace

// ---------------------------------------------------------------------------
// SQLiteDatabase

SQLiteDatabase::~SQLiteDatabase() {
  sqlite3_finalize(spare_stmt);
  if (db != nullptr) sqlite3_close(db);
}

bool SQLiteDatabase::initialize(const std::string& params) {
  std::cerr << "Connecting to SQLite3 database \"" << params << "\"."
            << std::endl;
  // Without the create flag a mistyped file name fails instead of leaving
  // an empty database behind.  The connection is only ever used from the
  // one thread, so it goes without the engine's per-call locking, which
  // costs every cell read.
  if (sqlite3_open_v2(params.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                      nullptr) == SQLITE_OK) {
    // Registered after the open so that ours replace any built-in function
    // of the same name.
    registerSqlFunctions(db);
    return true;
  }
  std::cerr << "Connection to SQLite3 failed: " << sqlite3_errmsg(db)
            << std::endl;
  sqlite3_close(db);
  db = nullptr;
  return false;
}

std::string SQLiteDatabase::placeholder(unsigned index) { return numbered_placeholder(index); }

std::string SQLiteDatabase::quote_identifier(const std::string& name) {
  return double_quoted_identifier(name);
}

bool SQLiteDatabase::execute(const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK)
    return true;
  std::ostringstream message;
  message << "SQL query \"" << sql << "\"\nFailed at "
          << (error != nullptr ? error : "") << " : " << errmsg();
  sqlite3_free(error);
  throw std::runtime_error(message.str());
}

SqlQueryHandle SQLiteDatabase::query(const std::string& sql) {
  return boost::make_shared<SQLiteQuery>(this, sql);
}

SqlQueryHandle SQLiteDatabase::query_params(
    const std::string& sql, const std::vector<std::string>& params) {
  return boost::make_shared<SQLiteQuery>(this, sql, params);
}

bool SQLiteDatabase::exist_table(const std::string& table) {
  // Temporary tables count too: an import into a temporary table must see
  // the one it made before.
  std::vector<std::string> params(1, table);
  SQLiteQuery count(this,
                    "SELECT (SELECT COUNT(*) FROM sqlite_master"
                    " WHERE type='table' AND name = $1)"
                    " + (SELECT COUNT(*) FROM sqlite_temp_master"
                    " WHERE type='table' AND name = $1)",
                    params);
  if (!count.step()) throw std::runtime_error("exist_table() failed.");
  return count.text(0) != "0";
}

bool SQLiteDatabase::find_table(const std::string& table, bool temporary,
                                std::string* qualified) {
  // The schema names are fixed words, never outside input.
  const char* schema = temporary ? "temp" : "main";
  *qualified = quote_identifier(schema) + "." + quote_identifier(table);
  std::vector<std::string> params(1, table);
  // The engine matches table names without regard to ASCII case, and so
  // does NOCASE: "Runs" is the table that CREATE TABLE "runs" would clash
  // with.
  SQLiteQuery count(this,
                    std::string("SELECT COUNT(*) FROM ") + schema +
                        ".sqlite_master WHERE type='table' AND name = $1 COLLATE NOCASE",
                    params);
  if (!count.step()) throw std::runtime_error("find_table() failed.");
  return count.text(0) != "0";
}

const char* SQLiteDatabase::errmsg() { return sqlite3_errmsg(db); }

sqlite3_stmt* SQLiteDatabase::take_statement(const std::string& sql) {
  if (spare_stmt == nullptr || spare_sql != sql) return nullptr;
  sqlite3_stmt* stmt = spare_stmt;
  spare_stmt = nullptr;
  return stmt;
}

void SQLiteDatabase::keep_statement(sqlite3_stmt* stmt,
                                    const std::string& sql) {
  // Reset at once: a statement left mid-result would hold its read lock.
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  sqlite3_finalize(spare_stmt);
  spare_stmt = stmt;
  if (spare_sql != sql) spare_sql = sql;
}

// ---------------------------------------------------------------------------
// SQLiteQuery

SQLiteQuery::SQLiteQuery(SQLiteDatabase* database, const std::string& sql)
    : SqlQueryImpl(sql),
      database(database),
      stmt(nullptr),
      cur_row(ROW_EMPTY_RESULT),
      finished(false),
      reusable(false) {
  compile();
  if (!stepped(first_step())) throw_first_step_failure();
}

SQLiteQuery::SQLiteQuery(SQLiteDatabase* database, const std::string& sql,
                         const std::vector<std::string>& params)
    : SqlQueryImpl(sql),
      database(database),
      stmt(database->take_statement(sql)),
      cur_row(ROW_EMPTY_RESULT),
      finished(false),
      reusable(true) {
  if (stmt != nullptr) {
    bind(params);
    int rc = first_step();
    if (stepped(rc)) return;
    if (rc != SQLITE_ERROR && rc != SQLITE_SCHEMA) throw_first_step_failure();
    // The schema may have changed since the statement was compiled (a table
    // dropped or made twice); compiling afresh reports that exactly as it
    // would have been reported without reuse.
    sqlite3_finalize(stmt);
    stmt = nullptr;
  }
  compile();
  bind(params);
  if (!stepped(first_step())) throw_first_step_failure();
}

SQLiteQuery::~SQLiteQuery() {
  if (reusable && stmt != nullptr)
    database->keep_statement(stmt, sql);
  else
    sqlite3_finalize(stmt);
}

void SQLiteQuery::compile() {
  const char* tail = sql.c_str();
  // The byte count includes the terminating NUL, which lets the engine
  // skip copying the text.
  if (sqlite3_prepare_v2(database->handle(), sql.c_str(),
                         static_cast<int>(sql.size() + 1), &stmt,
                         &tail) == SQLITE_OK)
    return;
  std::ostringstream message;
  message << "SQL query parse " << sql << "\nFailed at "
          << (tail != nullptr ? tail : "") << " : " << database->errmsg();
  sqlite3_finalize(stmt);
  stmt = nullptr;
  throw std::runtime_error(message.str());
}

void SQLiteQuery::bind(const std::vector<std::string>& params) {
  if (stmt == nullptr) return;
  for (size_t i = 0; i < params.size(); ++i) {
    sqlite3_bind_text(stmt, static_cast<int>(i + 1), params[i].data(),
                      static_cast<int>(params[i].size()), SQLITE_STATIC);
  }
}

int SQLiteQuery::first_step() {
  // A text without any statement compiles to none; that counts as a
  // failed first step.
  if (stmt == nullptr) return SQLITE_MISUSE;
  int rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW) {
    cur_row = ROW_FIRST_PENDING;
  } else if (rc == SQLITE_DONE) {
    cur_row = ROW_EMPTY_RESULT;
    finished = true;
  }
  return rc;
}

void SQLiteQuery::throw_first_step_failure() {
  std::ostringstream message;
  message << "SQL query " << sql << "\nFailed : " << database->errmsg();
  // The destructor does not run for a constructor that throws.
  sqlite3_finalize(stmt);
  stmt = nullptr;
  throw std::runtime_error(message.str());
}

int SQLiteQuery::num_rows() {
  return complete ? static_cast<int>(row_count) : -1;
}

unsigned SQLiteQuery::num_cols() {
  return static_cast<unsigned>(sqlite3_column_count(stmt));
}

std::string SQLiteQuery::col_name(unsigned col) {
  const char* name = sqlite3_column_name(stmt, static_cast<int>(col));
  return name != nullptr ? name : "";
}

bool SQLiteQuery::step() {
  if (cur_row == ROW_FIRST_PENDING) {
    cur_row = 0;
    return true;
  }
  // Stepping a finished statement again would run it again from the start.
  if (cur_row == ROW_EMPTY_RESULT || finished) return false;
  int rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW) {
    ++cur_row;
    return true;
  }
  if (rc == SQLITE_DONE) {
    ++cur_row;
    finished = true;
    return false;
  }
  std::ostringstream message;
  message << "SQL query " << sql << "\nStep failed : " << database->errmsg();
  throw std::runtime_error(message.str());
}

bool SQLiteQuery::is_null(unsigned col) {
  return sqlite3_column_type(stmt, static_cast<int>(col)) == SQLITE_NULL;
}

std::string SQLiteQuery::text(unsigned col) {
  // The pointer first, then the length: asking for the text may convert
  // the value, and the length must be that of the converted text.
  const unsigned char* chars = sqlite3_column_text(stmt, static_cast<int>(col));
  int length = sqlite3_column_bytes(stmt, static_cast<int>(col));
  if (chars == nullptr) return std::string();
  return std::string(reinterpret_cast<const char*>(chars),
                     static_cast<size_t>(length));
}

void SqlDataCache::add_cell(bool null, const char* text) {
  texts += text;
  cells.push_back(CachedCell{texts.size(), null});
}

void SQLiteQuery::cache_all_rows() {
  if (complete) return;
  col_count = num_cols();
  while (step()) {
    for (unsigned c = 0; c < col_count; ++c) {
      const int col = static_cast<int>(c);
      // Only a NULL value (or a failed conversion) gives no text, so the
      // type is asked for only then, before anything has been converted.
      // The engine ends every text with a NUL byte, and only the part
      // before the first one is kept: its length is that of the C string.
      const unsigned char* chars = sqlite3_column_text(stmt, col);
      if (chars == nullptr) {
        add_cell(sqlite3_column_type(stmt, col) == SQLITE_NULL, "");
        continue;
      }
      add_cell(false, reinterpret_cast<const char*>(chars));
    }
    end_row();
  }
  complete = true;
}

bool SQLiteQuery::is_null_at(unsigned row, unsigned col) {
  return cells[cell_index(row, col)].null;
}

std::string SQLiteQuery::text_at(unsigned row, unsigned col) {
  const size_t cell = cell_index(row, col);
  const size_t begin = cell_begin(cell);
  return texts.substr(begin, cells[cell].end - begin);
}
