#include "gnuplot-quote.h"

std::string escape_double_quoted(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    switch (c) {
      case '\\': escaped += "\\\\"; break;
      // Octal, so that the literal holds no double quote at all and an old
      // title clause is still recognised on the next run.
      case '"': escaped += "\\042"; break;
      case '\n': escaped += "\\n"; break;
      case '\r': escaped += "\\r"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

std::string quote_string(const std::string& text) {
  if (text.find_first_of("\r\n") != std::string::npos) {
    return "\"" + escape_double_quoted(text) + "\"";
  }
  std::string quoted = "'";
  for (char c : text) {
    quoted += c;
    if (c == '\'') quoted += '\'';
  }
  return quoted + "'";
}
