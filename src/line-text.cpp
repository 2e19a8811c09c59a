/*
 * Trims, blanks and compares strings byte by byte; only the rule line is kept between calls.
 */
#include "line-text.h"

std::string trim_spaces(const std::string& text) {
  size_t begin = text.find_first_not_of(' ');
  // For empty or all-space text begin is npos, and substr would throw.
  if (begin == std::string::npos) return std::string();
  size_t end = text.find_last_not_of(' ');
  return text.substr(begin, end - begin + 1);
}

std::string without_line_breaks(std::string text) {
  blank_line_breaks(text);
  return text;
}

void blank_line_breaks(std::string& text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
}

bool ends_with(const std::string& text, const std::string& suffix) {
  // Keeps the unsigned subtraction below from wrapping when suffix is the longer one.
  if (text.size() < suffix.size()) return false;
  return text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

size_t first_non_blank(const std::string& text) {
  // A plain loop: find_first_not_of looks every character up in the set.
  size_t first = 0;
  while (first < text.size() && is_blank(text[first])) ++first;
  return first;
}

bool is_comment_line(const std::string& line, char mark) {
  size_t first = first_non_blank(line);
  // An empty or all-blank line gives first == line.size() and is no comment.
  return first < line.size() && line[first] == mark;
}

const std::string& hash_rule_line() {
  static const std::string rule(80, '#');
  return rule;
}
