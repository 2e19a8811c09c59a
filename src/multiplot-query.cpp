/*
 * Splits a MULTIPLOT directive with a regular expression, puts the group list into its query and
 * looks up the result's columns by name. Both look-ups fill a MultiplotColumns that the caller
 * owns. A malformed directive or a missing column ends in a std::runtime_error.
 */
#include "multiplot-query.h"

#include <stdexcept>

#include <boost/regex.hpp>

#include "sql-database.h"

MultiplotDirective parse_multiplot_directive(const std::string& text) {
  // Compiled at the first use and kept for the run.
  static const boost::regex pattern(R"re(MULTIPLOT\(([^)]+)\) (.+))re");
  boost::smatch match;
  // The whole text must match: "MULTIPLOT(a,b) SELECT 1" gives "a,b" and "SELECT 1", while an
  // empty list throws.
  if (!boost::regex_match(text, match, pattern)) {
    throw std::runtime_error("MULTIPLOT() requires group column list.");
  }
  return MultiplotDirective{match[1].str(), match[2].str()};
}

std::string substitute_group_list(const std::string& query, const std::string& list) {
  static const std::string kWord = "MULTIPLOT";
  std::string result;
  size_t start = 0;
  for (size_t found; (found = query.find(kWord, start)) != std::string::npos;
       start = found + kWord.size()) {
    // With the list "a,b", "SELECT MULTIPLOT, x" becomes "SELECT a,b, x".
    result += query.substr(start, found - start) + list;
  }
  return result + query.substr(start);
}

void find_xy_columns(SqlQueryImpl& result, MultiplotColumns* columns) {
  for (const char* required : {"x", "y"}) {
    if (!result.has_column(required)) {
      throw std::runtime_error(std::string("MULTIPLOT failed: result contains no '") + required +
                               "' column.");
    }
  }
  // Both names are checked first, so a missing one leaves columns unchanged.
  columns->x = result.column_index("x");
  columns->y = result.column_index("y");
}

void find_group_columns(SqlQueryImpl& result, const std::vector<std::string>& names,
                        MultiplotColumns* columns) {
  for (const std::string& name : names) {
    if (!result.has_column(name)) {
      throw std::runtime_error("MULTIPLOT failed: result contains no '" + name +
                               "' column, which is a MULTIPLOT group field.");
    }
    // Appends without clearing, so indices found before a missing name stay in groups.
    columns->groups.push_back(result.column_index(name));
  }
}
