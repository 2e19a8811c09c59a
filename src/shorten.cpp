#include "shorten.h"

#include <charconv>
#include <cmath>
#include <cstddef>

#include "number-scan.h"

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

bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

bool is_lead_byte(char c) { return static_cast<unsigned char>(c) >= 0xC0; }

// Drops a UTF-8 character whose first bytes end kept but whose next byte
// was left behind (at cut), so that the text stays valid UTF-8.  Only bytes
// of 128 and above go, so the pending closers stay as they are.
void drop_cut_character(const std::string& text, size_t cut, std::string* kept) {
  if (cut >= text.size() || !is_continuation_byte(text[cut])) return;
  size_t lead = kept->size();
  while (lead > 0 && kept->size() - lead < 3 && is_continuation_byte((*kept)[lead - 1])) --lead;
  if (lead > 0 && is_lead_byte((*kept)[lead - 1])) kept->resize(lead - 1);
}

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
  drop_cut_character(text, kept.size(), &kept);
  return kept + "..." + std::string(pending.rbegin(), pending.rend());
}

std::string shorten_number(const std::string& text) {
  if (text.size() <= 8) return text;
  // Only a number that fills the whole text is rewritten, and not one
  // beyond the range of double, which stream input refuses.
  double value = 0;
  if (!read_decimal_number(text, &value) || std::isinf(value)) return text;
  // "%g" writes at most 13 characters at precision 6: "-1.23457e-308".
  char written[32];
  std::to_chars_result end =
      std::to_chars(written, written + sizeof written, value, std::chars_format::general, 6);
  return std::string(written, end.ptr);
}
