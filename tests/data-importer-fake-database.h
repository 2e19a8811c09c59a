// A recording stand-in for a database connection, for the importer's tests:
// it logs every statement with its parameter values, answers exist_table
// and find_table from sets of names and can be told to fail a statement.
#ifndef DOCWEAVE_TESTS_DATA_IMPORTER_FAKE_DATABASE_H_
#define DOCWEAVE_TESTS_DATA_IMPORTER_FAKE_DATABASE_H_

#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "sql-database.h"

class FakeImportQuery : public SqlQueryImpl {
 public:
  explicit FakeImportQuery(const std::string& text) : SqlQueryImpl(text) {}
  int num_rows() override { return 0; }
  unsigned num_cols() override { return 0; }
  std::string col_name(unsigned) override { return std::string(); }
  int current_row() override { return -1; }
  bool step() override { return false; }
  bool is_null(unsigned) override { return true; }
  std::string text(unsigned) override { return std::string(); }
  void cache_all_rows() override {}
  bool is_null_at(unsigned, unsigned) override { return true; }
  std::string text_at(unsigned, unsigned) override { return std::string(); }
};

class FakeImportDatabase : public SqlDatabase {
 public:
  // Every statement in order: an execute() text as it is, a query_params()
  // text followed by " <- " and its values joined by "|".
  std::vector<std::string> log;
  std::set<std::string> tables;            // permanent ones
  std::set<std::string> temporary_tables;
  // What find_table puts in front of the quoted name of a temporary and of
  // a permanent table; empty, the importer's statements name the table
  // alone.
  std::string temporary_schema;
  std::string permanent_schema;
  std::string fail_on;  // a statement text that throws when run
  // Called with every statement text before it runs.
  std::function<void(const std::string&)> before_statement;

  DatabaseType type() override { return DB_SQLITE; }
  bool initialize(const std::string&) override { return true; }
  std::string placeholder(unsigned index) override { return "$" + std::to_string(index + 1); }
  std::string quote_identifier(const std::string& name) override {
    std::string quoted = "\"";
    for (char c : name) {
      if (c == '"') quoted += '"';
      quoted += c;
    }
    return quoted + "\"";
  }
  bool execute(const std::string& sql) override {
    check(sql);
    log.push_back(sql);
    return true;
  }
  SqlQueryHandle query(const std::string& sql) override {
    check(sql);
    log.push_back(sql);
    return SqlQueryHandle(new FakeImportQuery(sql));
  }
  SqlQueryHandle query_params(const std::string& sql,
                              const std::vector<std::string>& params) override {
    check(sql);
    std::string entry = sql + " <-";
    for (size_t i = 0; i < params.size(); ++i) entry += (i == 0 ? " " : "|") + params[i];
    log.push_back(entry);
    return SqlQueryHandle(new FakeImportQuery(sql));
  }
  bool exist_table(const std::string& table) override { return tables.count(table) > 0; }
  bool find_table(const std::string& table, bool temporary, std::string* qualified) override {
    *qualified = (temporary ? temporary_schema : permanent_schema) + quote_identifier(table);
    return (temporary ? temporary_tables : tables).count(table) > 0;
  }
  const char* errmsg() override { return "fake error"; }

 private:
  void check(const std::string& sql) {
    if (before_statement) before_statement(sql);
    if (!fail_on.empty() && sql == fail_on) {
      throw std::runtime_error("SQL query \"" + sql + "\"\nFailed at fake");
    }
  }
};

#endif  // DOCWEAVE_TESTS_DATA_IMPORTER_FAKE_DATABASE_H_
