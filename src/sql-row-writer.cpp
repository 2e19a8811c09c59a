#include "sql-row-writer.h"

#include <iostream>

#include "sql-database.h"

InsertRowWriter::InsertRowWriter(SqlDatabase* database, const std::string& table, bool echo)
    : database_(database), table_(table), echo_(echo) {}

void InsertRowWriter::write_row(const std::vector<std::string_view>& names,
                                const std::vector<std::string_view>& values) {
  prepare(names);
  // Assigning keeps each value string's buffer from row to row.
  values_.resize(values.size());
  for (size_t i = 0; i < values.size(); ++i) values_[i].assign(values[i]);
  if (echo_) std::cerr << insert_sql_ << "\n";
  database_->query_params(insert_sql_, values_);
}

void InsertRowWriter::prepare(const std::vector<std::string_view>& names) {
  bool same_names = names_.size() == names.size() && !insert_sql_.empty();
  for (size_t i = 0; same_names && i < names.size(); ++i) same_names = names_[i] == names[i];
  if (same_names) return;

  names_.resize(names.size());
  std::string columns;
  std::string placeholders;
  for (size_t i = 0; i < names.size(); ++i) {
    names_[i].assign(names[i]);
    if (i > 0) {
      columns += ',';
      placeholders += ',';
    }
    columns += database_->quote_identifier(names_[i]);
    placeholders += database_->placeholder(static_cast<unsigned>(i));
  }
  insert_sql_ = "INSERT INTO " + table_ + " (" + columns + ") VALUES (" + placeholders + ")";
}
