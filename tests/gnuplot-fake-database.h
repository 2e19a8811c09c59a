// A scripted stand-in for the database connection, for the gnuplot tests:
// every statement text maps to a fixed result, every statement run is
// recorded, and a result can be made to fail while it is stepped.
#ifndef DOCWEAVE_TESTS_GNUPLOT_FAKE_DATABASE_H_
#define DOCWEAVE_TESTS_GNUPLOT_FAKE_DATABASE_H_

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "sql-database.h"

typedef std::vector<std::optional<std::string>> FakeRow;  // nullopt: NULL

struct FakeResult {
  std::vector<std::string> columns;
  std::vector<FakeRow> rows;
  // Counted from 0. The default -1 cannot match, because step() has already raised row to at least
  // 0 when it compares; with 1, the first row is delivered and the second step throws.
  int fail_at_row = -1;  // step() throws when it would make this row current
};

class FakeQuery : public SqlQueryImpl {
 public:
  FakeQuery(const std::string& sql, const FakeResult& result) : SqlQueryImpl(sql), data(result) {}

  int num_rows() override { return static_cast<int>(data.rows.size()); }
  unsigned num_cols() override { return static_cast<unsigned>(data.columns.size()); }
  std::string col_name(unsigned col) override { return data.columns.at(col); }
  // Refills column_map, which has_column and column_index read; when two columns share a name, the
  // later one wins.
  void map_column_names() override {
    column_map.clear();
    for (unsigned c = 0; c < num_cols(); ++c) column_map[data.columns[c]] = c;
  }
  bool has_column(const std::string& name) override { return column_map.count(name) != 0; }
  unsigned column_index(const std::string& name) override { return column_map.at(name); }
  int current_row() override { return row; }
  // The first call moves row from -1 to 0. The failure check comes before the end check, so
  // fail_at_row equal to the number of rows makes the step that would report the end throw
  // instead.
  bool step() override {
    ++row;
    if (row == data.fail_at_row) throw std::runtime_error("SQL query " + sql + "\nstep failed");
    return row < num_rows();
  }
  bool is_null(unsigned col) override { return !cell(col).has_value(); }
  // NULL and empty text both read as ""; is_null tells them apart.
  std::string text(unsigned col) override { return cell(col).value_or(""); }
  void cache_all_rows() override {}
  bool is_null_at(unsigned r, unsigned c) override { return !data.rows.at(r).at(c).has_value(); }
  std::string text_at(unsigned r, unsigned c) override { return data.rows.at(r).at(c).value_or(""); }

 private:
  // at() makes a read before the first step, or past the last row, throw std::out_of_range: row -1
  // turns into a huge index.
  const std::optional<std::string>& cell(unsigned col) { return data.rows.at(row).at(col); }

  // A copy, so changing an entry of FakeDatabase::results leaves running queries as they were.
  FakeResult data;
  int row = -1;
};

class FakeDatabase : public SqlDatabase {
 public:
  std::map<std::string, FakeResult> results;
  std::vector<std::string> statements;  // every statement run, in order

  DatabaseType type() override { return DB_SQLITE; }
  bool initialize(const std::string&) override { return true; }
  std::string placeholder(unsigned index) override { return "$" + std::to_string(index + 1); }
  std::string quote_identifier(const std::string& name) override { return "\"" + name + "\""; }
  bool execute(const std::string& sql) override {
    statements.push_back(sql);
    return true;
  }
  // The key must equal the statement character for character. The statement is recorded before the
  // lookup, so one without a result still shows up in statements.
  SqlQueryHandle query(const std::string& sql) override {
    statements.push_back(sql);
    auto found = results.find(sql);
    if (found == results.end()) throw std::runtime_error("SQL query " + sql + "\nno such result");
    return SqlQueryHandle(new FakeQuery(sql, found->second));
  }
  // The parameter values are dropped; the result is looked up by the text with its placeholders.
  SqlQueryHandle query_params(const std::string& sql, const std::vector<std::string>&) override {
    return query(sql);
  }
  bool exist_table(const std::string&) override { return false; }
  // Fills qualified, which must not be null, even though it reports the table as not found.
  bool find_table(const std::string& table, bool, std::string* qualified) override {
    *qualified = quote_identifier(table);
    return false;
  }
  const char* errmsg() override { return ""; }
};

#endif  // DOCWEAVE_TESTS_GNUPLOT_FAKE_DATABASE_H_
