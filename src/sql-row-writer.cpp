/*
 * Turns each row into one parameterised INSERT: write_row lets prepare settle the statement text,
 * copies the values into strings the writer keeps, and runs both through the database.
 */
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
  // The returned handle is dropped here, so no query still refers to values_ when the next row
  // overwrites it.
  database_->query_params(insert_sql_, values_);
}

void InsertRowWriter::prepare(const std::vector<std::string_view>& names) {
  // The empty test makes the first row build its text even when names is empty and so equals the
  // initial names_.
  if (!insert_sql_.empty() && same_column_names(names_, names)) return;

  names_.assign(names.begin(), names.end());
  insert_sql_ = insert_statement(database_, table_, names);
}

std::string insert_statement(SqlDatabase* database, const std::string& table,
                             const std::vector<std::string_view>& names) {
  std::string columns;
  std::string placeholders;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) {
      columns += ',';
      placeholders += ',';
    }
    columns += database->quote_identifier(std::string(names[i]));
    placeholders += database->placeholder(static_cast<unsigned>(i));
  }
  // table goes in unquoted, as given; names a and b end as ("a","b") VALUES ($1,$2).
  return "INSERT INTO " + table + " (" + columns + ") VALUES (" + placeholders + ")";
}
