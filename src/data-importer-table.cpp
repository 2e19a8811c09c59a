// Creating the import's target table and inserting its rows.
#include <iostream>

#include "connection.h"
#include "data-importer.h"
#include "sql-database.h"

void DataImporter::create_table() {
  // Only the schema that this run's CREATE TABLE fills is looked at, so a
  // temporary import never drops a permanent table, and a same-named table
  // elsewhere neither blocks an import nor takes its rows.
  if (global_connection->find_table(table_name, temporary_table, &target_table)) {
    if (append_rows) {
      std::cerr << "Table \"" << table_name << "\" exists. Appending data.\n";
      start_rows();
      return;
    }
    std::cerr << "Table \"" << table_name << "\" exists. Replacing data.\n";
    global_connection->execute("DROP TABLE " + target_table);
  }
  // Unqualified, a permanent PostgreSQL table would be made temporary
  // when pg_temp leads the search path.
  const bool qualify = !temporary_table && global_connection->type() == DB_PGSQL;
  std::string sql = fields.create_table_sql(
      qualify ? target_table : global_connection->quote_identifier(table_name), temporary_table);
  if (verbosity > 0) std::cerr << sql << "\n";
  global_connection->execute(sql);
  start_rows();
}

void DataImporter::start_rows() {
  row_writer = global_connection->row_writer(target_table, verbosity > 1);
}

bool DataImporter::insert_line(const std::string& line) {
  if (drop_duplicates) {
    // Only the first of each distinct line is kept to compare with.
    line_cache.push_back(line);
    if (!seen_lines.add(line_cache.size() - 1)) {
      line_cache.pop_back();
      report_repeat(line);
      return false;
    }
  }
  insert_row(line);
  return true;
}

void DataImporter::report_repeat(const std::string& line) const {
  if (verbosity > 0) std::cerr << "Dropping duplicate " << line << "\n";
}

void DataImporter::insert_row(const std::string& line) {
  split_fields(line, &line_fields);
  insert_names.resize(line_fields.size());
  insert_values.resize(line_fields.size());
  for (size_t i = 0; i < line_fields.size(); ++i) {
    insert_names[i] = line_fields[i].name();
    insert_values[i] = line_fields[i].value;
  }
  row_writer->write_row(insert_names, insert_values);
}

void DataImporter::insert_cached_lines() {
  // Reading marked the repeats; the set is not needed any more.
  seen_lines.clear();
  create_table();
  for (size_t i = 0; i < line_cache.size(); ++i) {
    if (drop_duplicates && repeated_lines[i]) {
      report_repeat(line_cache[i]);
      continue;
    }
    insert_row(line_cache[i]);
    ++file_rows;
    ++total_rows;
  }
}
