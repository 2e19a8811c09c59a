// Inserting many rows into one table: the importer's write path.
//
// A writer is made by SqlDatabase::row_writer for one table and one
// transaction.  Rows come one at a time; consecutive rows of a log usually
// name the same columns, and a back end may keep what it prepared for one
// list of names until the list changes (a prepared statement, a COPY).
// Failures throw the connection's own "SQL query ..." errors.  finish()
// must be called, and must return, before the transaction holding the rows
// commits: a back end may still hold rows until then.  A writer destroyed
// without finish() (after a failure) sends nothing more; the transaction is
// then rolled back by its owner.  The writer must be gone before its
// connection is.
#ifndef DOCWEAVE_SQL_ROW_WRITER_H_
#define DOCWEAVE_SQL_ROW_WRITER_H_

#include <string>
#include <string_view>
#include <vector>

class SqlDatabase;

class SqlRowWriter {
 public:
  virtual ~SqlRowWriter() {}

  // One row: column names[i] (as written, unquoted) gets values[i] as its
  // text.  names and values have the same size.  The views need to live
  // only for the call.
  virtual void write_row(const std::vector<std::string_view>& names,
                         const std::vector<std::string_view>& values) = 0;
  // Ends what the writer still holds; throws on failure.
  virtual void finish() = 0;
};

// Whether the list of names a writer kept for its last rows is names: the
// test every writer makes per row before it reuses what it prepared.
inline bool same_column_names(const std::vector<std::string>& kept,
                              const std::vector<std::string_view>& names) {
  if (kept.size() != names.size()) return false;
  for (size_t i = 0; i < names.size(); ++i) {
    if (kept[i] != names[i]) return false;
  }
  return true;
}

// "INSERT INTO <table> (<names>) VALUES (<placeholders>)": the names as
// the database quotes them and its placeholders, each list joined by ","
// without blanks.  The text that a writer runs, or echoes, for one list of
// names.
std::string insert_statement(SqlDatabase* database, const std::string& table,
                             const std::vector<std::string_view>& names);

// The form every back end can run: one parameterised INSERT per row, its
// text built again only when the names change.  With echo, the INSERT text
// goes to stderr before each row.
class InsertRowWriter : public SqlRowWriter {
 public:
  InsertRowWriter(SqlDatabase* database, const std::string& table, bool echo);

  void write_row(const std::vector<std::string_view>& names,
                 const std::vector<std::string_view>& values) override;
  void finish() override {}

 private:
  // Rebuilds insert_sql_ when names differ from the last row's.
  void prepare(const std::vector<std::string_view>& names);

  SqlDatabase* database_;
  std::string table_;
  bool echo_;
  std::vector<std::string> names_;
  std::string insert_sql_;
  // Reused from row to row, so that inserting allocates little.
  std::vector<std::string> values_;
};

#endif  // DOCWEAVE_SQL_ROW_WRITER_H_
