// The PostgreSQL back end's row writer: rows stream into the table through
// COPY ... FROM STDIN in text format instead of one INSERT round trip each.
//
// One COPY runs for each run of consecutive rows that name the same
// columns, so a column that a row leaves out gets its default as with an
// INSERT.  Its text is "COPY <table> (<columns>) FROM STDIN", the columns
// quoted and separated by ","; with echo it goes to stderr once as the
// COPY starts.  A value is sent up to its first NUL byte, with backslash,
// tab, line feed and carriage return escaped; no value is NULL.
//
// Failures throw "SQL query <COPY text>\nFailed with <status> : <message>",
// the message being the server's, with its CONTEXT line naming the row of
// the COPY.  A value the server rejects may be reported only when the COPY
// ends: at the next change of columns or at finish().  A writer destroyed
// with a COPY still open cancels it, which leaves the transaction failed
// and the connection ready for its ROLLBACK.
#ifndef DOCWEAVE_PGSQL_COPY_H_
#define DOCWEAVE_PGSQL_COPY_H_

#include <string>
#include <string_view>
#include <vector>

#include <libpq-fe.h>

#include "sql-row-writer.h"

class PgSqlCopyWriter : public SqlRowWriter {
 public:
  // conn must outlive the writer; table is quoted (and qualified) already.
  PgSqlCopyWriter(PGconn* conn, const std::string& table, bool echo);
  ~PgSqlCopyWriter() override;

  void write_row(const std::vector<std::string_view>& names,
                 const std::vector<std::string_view>& values) override;
  void finish() override;

 private:
  // Starts a COPY for names unless the open one has them.
  void start(const std::vector<std::string_view>& names);
  // Sends the buffered rows.
  void flush();
  // Ends the open COPY and throws unless the server took every row.
  void end();
  // Throws the failure that the server reports for the open COPY; the
  // connection has left the COPY when it returns.
  [[noreturn]] void fail();

  PGconn* conn_;
  std::string table_;
  bool echo_;
  bool copying_ = false;
  std::vector<std::string> names_;  // of the open COPY
  std::string copy_sql_;
  std::string buffer_;  // rows not yet sent
};

// Appends value to out in COPY text form: the bytes up to the first NUL,
// with backslash, tab, line feed and carriage return escaped.
void append_copy_value(std::string_view value, std::string* out);

#endif  // DOCWEAVE_PGSQL_COPY_H_
