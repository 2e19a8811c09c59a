#include "number-scan.h"

#include <charconv>
#include <clocale>
#include <cstddef>
#include <cstdlib>
#include <system_error>

#include "line-text.h"

namespace {

// What reading a number takes from a text.
struct NumberScan {
  size_t begin = 0;       // the first character after the white space
  size_t end = 0;         // one past the last character taken
  bool complete = false;  // a digit before any exponent letter and one after it
};

bool is_sign(char c) { return c == '+' || c == '-'; }

// The white space that formatted input skips in the classic locale.
bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

size_t skip_digits(const std::string& text, size_t i) {
  while (i < text.size() && is_digit(text[i])) ++i;
  return i;
}

// strtod in the C locale whatever locale the process has set, for the
// values that from_chars leaves alone: those beyond the range of double
// and those below it.
double c_locale_strtod(const char* text) {
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
  return strtod_l(text, nullptr, c_locale);
}

NumberScan scan_number(const std::string& text) {
  const size_t n = text.size();
  NumberScan scan;
  size_t i = 0;
  while (i < n && is_space(text[i])) ++i;
  scan.begin = i;
  if (i < n && is_sign(text[i])) ++i;
  size_t digits_start = i;
  i = skip_digits(text, i);
  size_t digits = i - digits_start;
  if (i < n && text[i] == '.') {
    digits_start = ++i;
    i = skip_digits(text, i);
    digits += i - digits_start;
  }
  scan.complete = digits > 0;
  if (digits > 0 && i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < n && is_sign(text[i])) ++i;
    digits_start = i;
    i = skip_digits(text, i);
    scan.complete = i > digits_start;
  }
  scan.end = i;
  return scan;
}

bool is_whole_number(const NumberScan& scan, const std::string& text) {
  return scan.complete && scan.end == text.size();
}

}  // namespace

bool reads_as_number(const std::string& text) { return scan_number(text).end == text.size(); }

bool is_decimal_number(const std::string& text) {
  return is_whole_number(scan_number(text), text);
}

bool read_decimal_number(const std::string& text, double* value) {
  NumberScan scan = scan_number(text);
  if (!is_whole_number(scan, text)) return false;
  const char* first = text.data() + scan.begin;
  const char* last = text.data() + text.size();
  // from_chars reads no '+'; the sign means nothing more than its absence.
  if (std::from_chars(*first == '+' ? first + 1 : first, last, *value).ec != std::errc()) {
    *value = c_locale_strtod(first);
  }
  return true;
}
