/*
 * Keeps the back-end-independent part of a query result: map_column_names fills column_map through
 * the virtual num_cols and col_name, and the two lookups read only that map, so they find no
 * column until it has run.
 */
#include "sql-database.h"

#include <sstream>
#include <stdexcept>

SqlQueryImpl::SqlQueryImpl(const std::string& text) : sql(text) {}

SqlQueryImpl::~SqlQueryImpl() {}

void SqlQueryImpl::map_column_names() {
  column_map.clear();
  // Assignment, not insert: with duplicate names the later column wins.
  for (unsigned i = 0; i < num_cols(); ++i) column_map[col_name(i)] = i;
}

bool SqlQueryImpl::has_column(const std::string& name) {
  return column_map.count(name) != 0;
}

unsigned SqlQueryImpl::column_index(const std::string& name) {
  std::map<std::string, unsigned>::const_iterator it = column_map.find(name);
  if (it != column_map.end()) return it->second;
  std::ostringstream message;
  message << "SQL query " << sql << "\nColumn " << name
          << " not found in result!";
  throw std::runtime_error(message.str());
}

std::string numbered_placeholder(unsigned index) {
  // The unsigned long literal widens the sum where that type is larger, so the highest index does
  // not wrap to "$0".
  return "$" + std::to_string(index + 1ul);
}

std::string double_quoted_identifier(const std::string& name) {
  std::string quoted = "\"";
  for (char c : name) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}
