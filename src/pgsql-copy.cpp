#include "pgsql-copy.h"

#include <algorithm>
#include <iostream>
#include <limits>
#include <stdexcept>

#include "pgsql-database.h"
#include "sql-database.h"

namespace {

// Rows are handed to libpq in pieces of about this size: large enough to
// make the calls few, small enough to keep the memory flat.
const size_t kSendSize = 1 << 16;
const size_t kLargestPiece = static_cast<size_t>(std::numeric_limits<int>::max());

// Reads the results still due until libpq has none, cancelling a COPY
// that is still open on the way.
void drain_results(PGconn* conn) {
  while (PGresult* res = PQgetResult(conn)) {
    const bool still_copying = PQresultStatus(res) == PGRES_COPY_IN;
    PQclear(res);
    if (still_copying && PQputCopyEnd(conn, "import stopped") != 1) break;
  }
}

}  // namespace

void append_copy_value(std::string_view value, std::string* out) {
  // One pass: most values hold none of these bytes and go in whole.
  static const char kEscape[256] = {
      /* NUL ends the value */ 1, 0, 0, 0, 0, 0, 0, 0, 0, 't', 'n', 0, 0, 'r', 0, 0,
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, '\\', 0, 0, 0,
  };
  const char* data = value.data();
  size_t done = 0;
  for (size_t i = 0; i < value.size(); ++i) {
    const char escape = kEscape[static_cast<unsigned char>(data[i])];
    if (escape == 0) continue;
    out->append(data + done, i - done);
    if (data[i] == '\0') return;
    out->push_back('\\');
    out->push_back(escape);
    done = i + 1;
  }
  out->append(data + done, value.size() - done);
}

PgSqlCopyWriter::PgSqlCopyWriter(PGconn* conn, const std::string& table, bool echo)
    : conn_(conn), table_(table), echo_(echo) {}

PgSqlCopyWriter::~PgSqlCopyWriter() {
  if (!copying_) return;
  // The import has failed: its rows must not land.  The server answers
  // the cancel with an error, which leaves the transaction to roll back.
  if (PQputCopyEnd(conn_, "import stopped") == 1) drain_results(conn_);
}

void PgSqlCopyWriter::write_row(const std::vector<std::string_view>& names,
                                const std::vector<std::string_view>& values) {
  start(names);
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) buffer_.push_back('\t');
    append_copy_value(values[i], &buffer_);
  }
  buffer_.push_back('\n');
  if (buffer_.size() >= kSendSize) flush();
}

void PgSqlCopyWriter::finish() {
  if (copying_) end();
}

void PgSqlCopyWriter::start(const std::vector<std::string_view>& names) {
  if (copying_ && same_column_names(names_, names)) return;
  if (copying_) end();

  names_.assign(names.begin(), names.end());
  std::string columns;
  for (size_t i = 0; i < names_.size(); ++i) {
    if (i > 0) columns += ',';
    columns += double_quoted_identifier(names_[i]);
  }
  copy_sql_ = "COPY " + table_ + " (" + columns + ") FROM STDIN";
  if (echo_) std::cerr << copy_sql_ << "\n";
  PGresult* res = PQexec(conn_, copy_sql_.c_str());
  ExecStatusType status = PQresultStatus(res);
  PQclear(res);
  if (status != PGRES_COPY_IN) {
    throw std::runtime_error(pgsql_failure_text(copy_sql_, status, PQerrorMessage(conn_)));
  }
  copying_ = true;
}

void PgSqlCopyWriter::flush() {
  // libpq takes the count as an int and sends nothing for one that is not
  // positive: a row longer than that (a huge value) goes in pieces.
  const char* data = buffer_.data();
  size_t left = buffer_.size();
  while (left > 0) {
    const size_t piece = std::min(left, kLargestPiece);
    if (PQputCopyData(conn_, data, static_cast<int>(piece)) != 1) fail();
    data += piece;
    left -= piece;
  }
  buffer_.clear();
}

void PgSqlCopyWriter::end() {
  flush();
  if (PQputCopyEnd(conn_, nullptr) != 1) fail();
  PGresult* res = PQgetResult(conn_);
  ExecStatusType status = PQresultStatus(res);
  std::string message = PQresultErrorMessage(res);
  PQclear(res);
  copying_ = false;
  drain_results(conn_);
  if (status != PGRES_COMMAND_OK) {
    throw std::runtime_error(pgsql_failure_text(
        copy_sql_, status, message.empty() ? PQerrorMessage(conn_) : message.c_str()));
  }
}

void PgSqlCopyWriter::fail() {
  // libpq has stopped the COPY; the reason, the server's error as a rule,
  // comes with the next result.
  PGresult* res = PQgetResult(conn_);
  ExecStatusType status = res != nullptr ? PQresultStatus(res) : PGRES_FATAL_ERROR;
  std::string message = res != nullptr ? PQresultErrorMessage(res) : "";
  const bool still_copying = status == PGRES_COPY_IN;
  PQclear(res);
  if (!still_copying || PQputCopyEnd(conn_, "import stopped") == 1) drain_results(conn_);
  copying_ = false;
  if (message.empty()) message = PQerrorMessage(conn_);
  throw std::runtime_error(pgsql_failure_text(copy_sql_, status, message.c_str()));
}
