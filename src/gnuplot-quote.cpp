#include "gnuplot-quote.h"

namespace {

std::string single_quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    quoted += c;
    if (c == '\'') quoted += '\'';
  }
  return quoted + "'";
}

// gnuplot reads a single-quoted literal back as the text only when the
// text holds no line end or NUL, does not begin with a single quote and
// holds no two in a row.
bool fits_single_quotes(const std::string& text) {
  return text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos &&
         text.compare(0, 1, "'") != 0 && text.find("''") == std::string::npos;
}

}  // namespace

std::string escape_double_quoted(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    switch (c) {
      case '\\': escaped += "\\\\"; break;
      // Octal, so that the literal holds no double quote at all and an old
      // title clause is still recognised on the next run.
      case '"': escaped += "\\042"; break;
      case '`': escaped += "\\140"; break;
      case '\0': escaped += "\\000"; break;
      case '\n': escaped += "\\n"; break;
      case '\r': escaped += "\\r"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

std::string quote_string(const std::string& text) {
  if (fits_single_quotes(text)) return single_quoted(text);
  return "\"" + escape_double_quoted(text) + "\"";
}

std::string quote_file_name(const std::string& name) {
  if (name.find_first_of("<$~'") == 0) return single_quoted("./" + name);
  return single_quoted(name);
}
