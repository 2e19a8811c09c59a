#include "shorten.h"

#include <locale>
#include <sstream>

namespace {

char closer_of(char c) {
  switch (c) {
    case '(': return ')';
    case '[': return ']';
    case '{': return '}';
    default: return '\0';
  }
}

bool is_closer(char c) { return c == ')' || c == ']' || c == '}'; }

}  // namespace

std::string shorten_for_comment(const std::string& text) {
  if (text.size() <= 80) return text;
  std::string kept;
  std::string pending;
  for (char c : text) {
    kept += c;
    if (char closer = closer_of(c)) {
      pending += closer;
    } else if (is_closer(c) && !pending.empty() && pending.back() == c) {
      pending.pop_back();
    }
    if (kept.size() + pending.size() + 3 > 79) break;
  }
  return kept + "..." + std::string(pending.rbegin(), pending.rend());
}

std::string shorten_number(const std::string& text) {
  if (text.size() <= 8) return text;
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  double value;
  in >> value;
  // Only a number that fills the whole text is rewritten: the peek must
  // find the end, not a character after the number.
  if (in.fail() || in.peek() != std::char_traits<char>::eof()) return text;
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out.precision(6);
  out << value;
  return out.str();
}
