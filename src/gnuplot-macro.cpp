#include "gnuplot-macro.h"

#include <iostream>
#include <stdexcept>

#include <boost/regex.hpp>

#include "connection.h"
#include "directive-scan.h"
#include "gnuplot-processor.h"
#include "gnuplot-quote.h"
#include "line-buffer.h"
#include "line-text.h"
#include "number-scan.h"
#include "sql-database.h"

bool is_plain_number(const std::string& text) { return is_decimal_number(text); }

namespace {

// gnuplot reads an integer literal that begins with 0 as octal: "010" is 8
// and "08" stops the script.  Written bare, such a number would mean
// something else than it says.
bool reads_as_octal(const std::string& number) {
  if (number.find_first_of(".eE") != std::string::npos) return false;
  size_t first = number.find_first_not_of(" \t\v\f+-");
  return first != std::string::npos && number[first] == '0' && number.size() - first >= 2;
}

}  // namespace

std::string macro_value(const std::string& text) {
  // A number may be preceded by any white space, line ends included; written
  // bare, a line end would split the value line and every rerun would leave
  // the rest behind.
  if (text.find_first_of("\r\n") != std::string::npos) return quote_string(text);
  if (text.empty() || (is_plain_number(text) && !reads_as_octal(text))) return text;
  return quote_string(text);
}

bool is_macro_value_line(const std::string& line) {
  static const boost::regex value_line("[^=]+ = .*");
  return !is_comment_line(line, '#') && boost::regex_match(line, value_line);
}

bool is_gnuplot_variable_name(const std::string& name) {
  if (name.empty() || is_digit(name[0])) return false;
  for (char c : name) {
    if (!is_digit(c) && c != '_' && !(c >= 'a' && c <= 'z') && !(c >= 'A' && c <= 'Z')) {
      return false;
    }
  }
  return true;
}

void GnuplotProcessor::process_macro(unsigned line, int indent, const std::string& query) {
  SqlQueryHandle result = global_connection->query(query);
  // Column names may come straight from imported log keys; written as they
  // stand, a name like "!rm x" would be a shell command to gnuplot and one
  // beginning with '#' a directive to the next run.
  for (unsigned c = 0; c < result->num_cols(); ++c) {
    if (!is_gnuplot_variable_name(result->col_name(c))) {
      throw std::runtime_error("MACRO column name \"" + result->col_name(c) +
                               "\" is not a gnuplot variable name.");
    }
  }
  bool has_row = result->step();
  std::string text;
  for (unsigned c = 0; c < result->num_cols(); ++c) {
    text += result->col_name(c) + " = " + (has_row ? macro_value(result->text(c)) : "") + "\n";
  }
  const int end = find_run_end(*lines, static_cast<int>(line), is_macro_value_line);
  lines->replace_text(static_cast<int>(line), end, indent, text, "MACRO");
}
