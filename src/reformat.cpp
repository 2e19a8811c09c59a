// Parsing of REFORMAT clauses into TableFormat records.
#include "reformat.h"

#include <algorithm>
#include <cstdint>
#include <locale>
#include <sstream>
#include <stdexcept>

#include "line-text.h"

namespace {

// Turns the text of a leading REFORMAT(...) clause into format records and strips it from the
// query text. TableFormat::parse_clause cuts out the clause and hands it to parse, which sends
// each table-wide key to top_level and each row or column group to its index records. The small
// readers share one Cursor, moved forward as text is consumed, so they must be called in the order
// of the grammar. Key parsers write only the fields they are given; the merge methods later lay
// one record over another, treating unset fields as transparent.
const char kUnbalanced[] = "Unbalanced parentheses in REFORMAT() clause.";

// Precision, width and rounding beyond this many digits would only make a
// cell cost time and memory out of all proportion to its clause.
const int kMaxFormatDigits = 100000;

bool is_alnum(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

void skip_blanks(Cursor& cursor, Cursor end) {
  while (cursor != end && is_blank(*cursor)) ++cursor;
}

// Moves cursor, which stands just after an opening '(', past the ')' that
// matches it and returns the text between.  Returns false, cursor
// unchanged, when the text ends first.
bool read_group(Cursor& cursor, Cursor end, std::string& inside) {
  // Counts nested groups still open, so "a(b)c) rest" yields "a(b)c" and leaves the cursor at "
  // rest". Quotes and backslashes have no special meaning here.
  int open = 0;
  for (Cursor p = cursor; p != end; ++p) {
    if (*p == '(') {
      ++open;
    } else if (*p == ')') {
      if (open == 0) {
        inside.assign(cursor, p);
        cursor = p + 1;
        return true;
      }
      --open;
    }
  }
  return false;
}

// The value after an '=' and its blanks: a group or a run up to a blank.
std::string read_value_body(Cursor& cursor, Cursor end) {
  std::string value;
  if (cursor == end) return value;
  if (*cursor == '(') {
    ++cursor;
    if (!read_group(cursor, end, value)) throw std::runtime_error(kUnbalanced);
    return value;
  }
  // Without parentheses only a blank ends the value, so commas and '=' belong to it; a value
  // containing blanks has to be written as a group.
  Cursor start = cursor;
  while (cursor != end && !is_blank(*cursor)) ++cursor;
  value.assign(start, cursor);
  return value;
}

// Reads value as a whole int, the way formatted stream input does.  A value
// of white space only is accepted and leaves field alone; anything that is
// not one complete, representable int is refused.
bool read_int(const std::string& value, int& field) {
  std::istringstream in(value);
  in.imbue(std::locale::classic());
  in >> std::ws;
  if (in.eof()) return true;
  int number = 0;
  in >> number;
  // Stopping before the end means trailing characters, so "12x" and "1.5" are refused, while "12"
  // runs into the end and passes.
  if (in.fail() || !in.eof()) return false;
  field = number;
  return true;
}

// A bounded field takes numbers from -kMaxFormatDigits to kMaxFormatDigits.
void read_int_key(const std::string& key, const std::string& value, const char* what,
                  int& field, bool bounded) {
  // Starts from the current field so that a blank value, which read_int accepts without storing,
  // writes the old number back. The field changes only once all checks have passed.
  int number = field;
  if (!read_int(value, number) ||
      (bounded && (number > kMaxFormatDigits || number < -kMaxFormatDigits))) {
    throw std::runtime_error(std::string("Invalid cell-level ") + what +
                             " format: " + key + "=" + value);
  }
  field = number;
}

// A run of decimal digits; values beyond 32 bits saturate.
unsigned read_unsigned(const std::string& text, std::string::size_type& i) {
  std::uint64_t value = 0;
  while (i < text.size() && is_digit(text[i])) {
    value = value * 10 + static_cast<unsigned>(text[i] - '0');
    // Clamping after every digit keeps the next multiplication by ten well inside 64 bits, however
    // long the run is: 4294967296 becomes 4294967295.
    if (value > UINT32_MAX) value = UINT32_MAX;
    ++i;
  }
  return static_cast<unsigned>(value);
}

// Sorts ranges and joins those that overlap or touch.
std::vector<NumberRange> joined_ranges(std::vector<NumberRange> ranges) {
  std::sort(ranges.begin(), ranges.end(),
            [](const NumberRange& a, const NumberRange& b) { return a.first < b.first; });
  std::vector<NumberRange> joined;
  for (const NumberRange& range : ranges) {
    // The sum is taken in 64 bits because a range ending at the largest unsigned would otherwise
    // wrap to 0. With 5-7, 1-3 and 4, sorting gives 1-3, 4, 5-7, and each touches the one before,
    // leaving 1-7.
    if (!joined.empty() && std::uint64_t(joined.back().last) + 1 >= range.first) {
      if (range.last > joined.back().last) joined.back().last = range.last;
    } else {
      joined.push_back(range);
    }
  }
  return joined;
}

}  // namespace

// Returns false only at the end of the text. Before a character that is not alphanumeric it
// returns true with an empty word and does not move past it; parse relies on parse_key rejecting
// that empty key, which also keeps its loop from spinning.
bool read_word(Cursor& cursor, Cursor end, std::string& word) {
  skip_blanks(cursor, end);
  if (cursor == end) return false;
  Cursor start = cursor;
  while (cursor != end && is_alnum(*cursor)) ++cursor;
  word.assign(start, cursor);
  return true;
}

// Leaves the '(' or '=' for read_value to consume. For "1-3,5 =(width=4)" it returns "1-3,5 ",
// trailing blank included, which parse_number_range skips.
std::string read_key(Cursor& cursor, Cursor end) {
  skip_blanks(cursor, end);
  Cursor start = cursor;
  while (cursor != end && *cursor != '(' && *cursor != '=') ++cursor;
  return std::string(start, cursor);
}

std::string read_value(Cursor& cursor, Cursor end) {
  skip_blanks(cursor, end);
  // The '=' may be missing, so a row or column group can be followed directly by its parenthesized
  // keys.
  if (cursor != end && *cursor == '=') {
    ++cursor;
    skip_blanks(cursor, end);
  }
  return read_value_body(cursor, end);
}

// Here the '=' is required: in "group width=8" the key group has no value, and taking the next
// word would swallow the width key.
bool read_optional_value(Cursor& cursor, Cursor end, std::string& value) {
  skip_blanks(cursor, end);
  if (cursor == end || *cursor != '=') return false;
  ++cursor;
  skip_blanks(cursor, end);
  value = read_value_body(cursor, end);
  return true;
}

Highlight parse_highlight(const std::string& key, const std::string& value) {
  // An explicit empty value is HIGHLIGHT_NONE, not HIGHLIGHT_UNSET, so it overrides on merging:
  // "min=bold col 2=(min=)" turns the highlight off in column 2.
  if (value.empty()) return HIGHLIGHT_NONE;
  if (value == "bold" || value == "bf") return HIGHLIGHT_BOLD;
  if (value == "emph" || value == "em") return HIGHLIGHT_EMPH;
  throw std::runtime_error("Invalid formatting for row/column key " + key + ": " + value);
}

// Returns sorted, disjoint ranges: "7, 1-3, 2" gives 1-3 and 7. Blank text gives no ranges, and a
// comma after the last number is accepted.
std::vector<NumberRange> parse_number_range(const std::string& text) {
  std::vector<NumberRange> ranges;
  const std::string::size_type n = text.size();
  std::string::size_type i = 0;
  auto skip = [&]() {
    while (i < n && is_blank(text[i])) ++i;
  };
  auto fail = [&](const char* message) { throw std::runtime_error(message + text); };
  for (;;) {
    skip();
    if (i == n) break;
    if (!is_digit(text[i])) {
      if (text[i] == ',' || text[i] == '-') fail("Error parsing number in range ");
      fail("Invalid character in number of range ");
    }
    unsigned first = read_unsigned(text, i);
    unsigned last = first;
    skip();
    if (i < n && text[i] == '-') {
      ++i;
      skip();
      if (i == n || text[i] == ',') fail("Error parsing number in range ");
      if (!is_digit(text[i])) fail("Invalid character in number of range ");
      last = read_unsigned(text, i);
      skip();
    }
    if (first > last) fail("Invalid negative range in numbers ");
    ranges.push_back(NumberRange{first, last});
    if (i == n) break;
    if (text[i] != ',') fail("Invalid character in number of range ");
    ++i;
  }
  return joined_ranges(ranges);
}

void CellFormat::parse_key(const std::string& key, Cursor& cursor, Cursor end) {
  std::string value;
  if (key == "escape") {
    escape = true;
  } else if (key == "floor") {
    round_mode = ROUND_FLOOR;
  } else if (key == "ceil") {
    round_mode = ROUND_CEIL;
  } else if (key == "round") {
    value = read_value(cursor, end);
    if (value == "floor") {
      round_mode = ROUND_FLOOR;
    } else if (value == "ceil") {
      round_mode = ROUND_CEIL;
    } else {
      read_int_key(key, value, "round", round_digits, true);
      round_mode = ROUND_DIGITS;
    }
  } else if (key == "precision") {
    read_int_key(key, read_value(cursor, end), "precision", precision, true);
  } else if (key == "width") {
    read_int_key(key, read_value(cursor, end), "width", width, true);
  } else if (key == "digits") {
    // Not bounded here; significant_decimals accepts only 2, 3 and 4 and throws when a number is
    // formatted.
    read_int_key(key, read_value(cursor, end), "digits", digits, false);
  } else if (key == "group") {
    group = read_optional_value(cursor, end, value) ? value : ",";
  } else if (key == "prefix") {
    prefix = read_optional_value(cursor, end, value) ? value : "";
  } else if (key == "suffix") {
    suffix = read_optional_value(cursor, end, value) ? value : "";
  } else {
    throw std::runtime_error("Invalid cell-level key: " + key);
  }
}

// Negative numbers and empty strings count as unset, so other can replace a setting but cannot
// clear one.
void CellFormat::merge(const CellFormat& other) {
  if (other.escape) escape = true;
  // Mode and digits travel together because negative digits are meaningful and cannot mark an
  // unset field: round=-2 scales 1234 to 12.34, rounds to 12 and gives 1200.
  if (other.round_mode != ROUND_NONE) {
    round_mode = other.round_mode;
    round_digits = other.round_digits;
  }
  if (other.precision >= 0) precision = other.precision;
  if (other.width >= 0) width = other.width;
  if (other.digits >= 0) digits = other.digits;
  if (!other.group.empty()) group = other.group;
  if (!other.prefix.empty()) prefix = other.prefix;
  if (!other.suffix.empty()) suffix = other.suffix;
}

void RowColumnFormat::parse_keys(const std::string& text) {
  Cursor cursor = text.begin();
  const Cursor end = text.end();
  for (;;) {
    skip_blanks(cursor, end);
    if (cursor == end) return;
    Cursor start = cursor;
    while (cursor != end && is_alnum(*cursor)) ++cursor;
    // A character that cannot start a key leaves the key empty, and parse_key throws on it, so
    // every pass either advances or ends the loop.
    parse_key(std::string(start, cursor), cursor, end);
  }
}

void RowColumnFormat::parse_key(const std::string& key, Cursor& cursor, Cursor end) {
  if (key == "min" || key == "minimum") {
    min_highlight = parse_highlight(key, read_value(cursor, end));
  } else if (key == "max" || key == "maximum") {
    max_highlight = parse_highlight(key, read_value(cursor, end));
  } else {
    CellFormat::parse_key(key, cursor, end);
  }
}

void RowColumnFormat::merge(const RowColumnFormat& other) {
  // The extreme moves with its highlight, since highlighted() compares the cell with min_text; a
  // row's highlight must be tested against that row's minimum, not the table's.
  if (other.min_highlight != HIGHLIGHT_UNSET) {
    min_highlight = other.min_highlight;
    min_value = other.min_value;
    min_text = other.min_text;
  }
  if (other.max_highlight != HIGHLIGHT_UNSET) {
    max_highlight = other.max_highlight;
    max_value = other.max_value;
    max_text = other.max_text;
  }
  CellFormat::merge(other);
}

bool RowColumnFormat::has_highlight() const {
  // HIGHLIGHT_NONE counts as no highlight, which lets collect_extremes skip work for records that
  // merely switch one off.
  auto shows = [](int code) { return code == HIGHLIGHT_BOLD || code == HIGHLIGHT_EMPH; };
  return shows(min_highlight) || shows(max_highlight);
}

void TableFormat::parse_clause(std::string& text) {
  static const std::string kKeyword = "REFORMAT";
  if (text.compare(0, kKeyword.size(), kKeyword) != 0) return;
  Cursor cursor = text.begin() + kKeyword.size();
  const Cursor end = text.end();
  skip_blanks(cursor, end);
  if (cursor == end || *cursor != '(') {
    throw std::runtime_error("Invalid REFORMAT clause: no parentheses");
  }
  ++cursor;
  std::string clause;
  // Without its ')' the clause would swallow the query; refuse it before
  // anything runs.
  if (!read_group(cursor, end, clause)) throw std::runtime_error(kUnbalanced);
  parse(trim_spaces(clause));
  // Assigned last, because cursor and end point into text. If the clause is refused, the exception
  // leaves text unchanged.
  text = trim_spaces(std::string(cursor, end));
}

void TableFormat::parse(const std::string& spec) {
  Cursor cursor = spec.begin();
  const Cursor end = spec.end();
  std::string word;
  while (read_word(cursor, end, word)) {
    IndexFormats* group = nullptr;
    if (word == "col" || word == "cols" || word == "column" || word == "columns") {
      group = &columns;
    } else if (word == "row" || word == "rows") {
      group = &rows;
    }
    if (group == nullptr) {
      top_level.parse_key(word, cursor, end);
      continue;
    }
    std::vector<NumberRange> ranges = parse_number_range(read_key(cursor, end));
    // The keys are parsed once into an empty record and then merged into each range, so an invalid
    // key throws before any range is touched, and later groups override earlier ones on shared
    // indexes.
    RowColumnFormat fresh;
    fresh.parse_keys(read_value(cursor, end));
    for (const NumberRange& range : ranges) group->merge(range, fresh);
  }
}
