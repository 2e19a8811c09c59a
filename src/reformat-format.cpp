// Applying a parsed REFORMAT clause to the cells of a query result.
#include "reformat-format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <utility>

#include "number-scan.h"
#include "reformat.h"

CommaGrouping::~CommaGrouping() {}
char CommaGrouping::do_decimal_point() const { return '.'; }
char CommaGrouping::do_thousands_sep() const { return ','; }
std::string CommaGrouping::do_grouping() const { return std::string(1, '\3'); }

namespace {

// The cell's row and column records merged over the table-wide one.
RowColumnFormat effective_format(const TableFormat& format, unsigned row, unsigned col) {
  RowColumnFormat effective = format.top_level;
  const RowColumnFormat* column = format.columns.find(col);
  // A table-wide min or max key highlights each column's own extreme.
  if (column != nullptr) {
    if (effective.min_highlight != HIGHLIGHT_UNSET) {
      effective.min_value = column->min_value;
      effective.min_text = column->min_text;
    }
    if (effective.max_highlight != HIGHLIGHT_UNSET) {
      effective.max_value = column->max_value;
      effective.max_text = column->max_text;
    }
  }
  const RowColumnFormat* record = format.rows.find(row);
  if (record != nullptr) effective.merge(*record);
  if (column != nullptr) effective.merge(*column);
  return effective;
}

std::string framed(const CellFormat& format, std::string text) {
  if (!format.prefix.empty()) text.insert(0, format.prefix);
  if (!format.suffix.empty()) text += format.suffix;
  return text;
}

// Rounds value as round_mode says; returns the precision to use when none
// is set (-1: the stream's default).
int apply_rounding(const CellFormat& format, double& value) {
  switch (format.round_mode) {
    case ROUND_FLOOR:
      value = std::floor(value);
      return 0;
    case ROUND_CEIL:
      value = std::ceil(value);
      return 0;
    case ROUND_DIGITS: {
      // Beyond the range of double the scaled value turns into inf and the
      // way back into inf or nan.  Such a value has no digits left to round
      // at that scale and stays; a scale that underflows to 0 (a unit
      // coarser than any double) rounds everything to zero.
      double scale = std::pow(10.0, format.round_digits);
      double rounded = scale == 0 ? 0.0 * value : std::round(scale * value) / scale;
      if (std::isfinite(rounded)) value = rounded;
      return format.round_digits < 0 ? 0 : format.round_digits;
    }
    default:
      return -1;
  }
}

bool needs_number_format(const CellFormat& format) {
  return format.round_mode != ROUND_NONE || format.precision >= 0 || format.width >= 0 ||
         format.digits >= 0 || !format.group.empty();
}

// value written at first with exactly decimals decimals, as the fixed
// conversion writes it; returns the end.  An integral value has nothing
// to round: its integer digits and that many zeros are its text, and the
// integer conversion costs far less.
char* fixed_digits(char* first, char* last, double value, int decimals) {
  const double kExactIntegers = 9007199254740992.0;  // 2^53
  if (std::fabs(value) < kExactIntegers && value == std::trunc(value)) {
    if (std::signbit(value)) *first++ = '-';
    first = std::to_chars(first, last, static_cast<uint64_t>(std::fabs(value))).ptr;
    if (decimals == 0) return first;
    *first++ = '.';
    return std::fill_n(first, decimals, '0');
  }
  return std::to_chars(first, last, value, std::chars_format::fixed, decimals).ptr;
}

// Fixed-point text of value with group between the groups of three
// integer digits, and spaces in front up to the width.  The width counts
// each group text as the one comma a grouped stream would have written
// there.
//
// A double has at most 1074 exact decimals and every further one is a
// zero, so those zeros are added here, not converted: the conversion's
// buffer stays bounded whatever precision a clause asks for.
std::string format_number(const CellFormat& format, double value, int default_precision) {
  const int kMaxExactDecimals = 1100;
  int decimals = 0;
  size_t width = 0;
  if (format.digits < 0) {
    decimals = format.precision >= 0 ? format.precision
               : default_precision >= 0 ? default_precision
                                        : 6;
    width = format.width >= 0 ? static_cast<size_t>(format.width) : 0;
  } else {
    decimals = significant_decimals(format.digits, value);
  }
  size_t zeros = 0;
  if (decimals > kMaxExactDecimals) {
    zeros = std::isfinite(value) ? static_cast<size_t>(decimals - kMaxExactDecimals) : 0;
    decimals = kMaxExactDecimals;
  }
  // A sign, at most 309 integer digits, the point and the decimals.
  char digits[kMaxExactDecimals + 320];
  const char* const end = fixed_digits(digits, digits + sizeof digits, value, decimals);
  const char* const integer = digits[0] == '-' ? digits + 1 : digits;
  const char* const point = std::find(integer, end, '.');
  const size_t integer_digits = static_cast<size_t>(point - integer);
  const size_t groups = integer_digits > 0 ? (integer_digits - 1) / 3 : 0;
  const size_t length = static_cast<size_t>(end - digits) + zeros + groups;
  const size_t padding = width > length ? width - length : 0;

  std::string text(padding + length - groups + groups * format.group.size(), ' ');
  char* out = std::copy(static_cast<const char*>(digits), integer, &text[padding]);
  for (size_t i = 0; i < integer_digits; ++i) {
    if (i > 0 && (integer_digits - i) % 3 == 0) {
      out = std::copy(format.group.begin(), format.group.end(), out);
    }
    *out++ = integer[i];
  }
  std::fill_n(std::copy(point, end, out), zeros, '0');
  return text;
}

std::string highlighted(const RowColumnFormat& format, const std::string& cell,
                        std::string result) {
  int code = HIGHLIGHT_UNSET;
  if (cell == format.min_text) {
    code = format.min_highlight;
  } else if (cell == format.max_text) {
    code = format.max_highlight;
  }
  if (code == HIGHLIGHT_BOLD || code == HIGHLIGHT_EMPH) {
    result.insert(0, code == HIGHLIGHT_BOLD ? "\\textbf{" : "\\emph{");
    result += '}';
  }
  return result;
}

// A non-empty cell text under its effective format.
std::string formatted(const RowColumnFormat& format, const std::string& text) {
  double value = 0;
  bool numeric = read_numeric(text, value);
  if (!numeric) return framed(format, format.escape ? latex_literal_text(text) : text);

  int default_precision = apply_rounding(format, value);
  std::string result =
      needs_number_format(format) ? format_number(format, value, default_precision) : text;
  return highlighted(format, text, framed(format, std::move(result)));
}

void record_value(RowColumnFormat& record, double value, const std::string& text) {
  if (record.min_value > value) {
    record.min_value = value;
    record.min_text = text;
  }
  if (record.max_value < value) {
    record.max_value = value;
    record.max_text = text;
  }
}

bool sets_nothing(const RowColumnFormat& format) {
  return !format.escape && !needs_number_format(format) && format.prefix.empty() &&
         format.suffix.empty() && format.min_highlight == HIGHLIGHT_UNSET &&
         format.max_highlight == HIGHLIGHT_UNSET;
}

bool any_highlight(const IndexFormats& records) {
  for (const auto& entry : records) {
    if (entry.second.format.has_highlight()) return true;
  }
  return false;
}

}  // namespace

bool read_numeric(const std::string& text, double& value) {
  if (!read_decimal_number(text, &value)) return false;
  if (std::isinf(value)) {
    value = value > 0 ? std::numeric_limits<double>::max()
                      : std::numeric_limits<double>::lowest();
  }
  return true;
}

int significant_decimals(int digits, double value) {
  if (digits < 2 || digits > 4) {
    throw std::runtime_error("Error, currently only digits={2,3,4} is implemented.");
  }
  int magnitude = value < 1 ? 0 : value < 10 ? 1 : value < 100 ? 2 : value < 1000 ? 3 : 4;
  int decimals = digits - magnitude;
  return decimals < 0 ? 0 : decimals;
}

std::string latex_escape_text(const std::string& text) {
  static const std::string kSpecial = "#$%&\\^_{}~";
  std::string result;
  result.reserve(text.size());
  for (char c : text) {
    if (kSpecial.find(c) != std::string::npos) result += '\\';
    result += c;
  }
  return result;
}

std::string latex_literal_text(const std::string& text) {
  // A backslash before these three would make a line break (which ends a
  // tabular row early) or an accent on the next character.
  static const std::string kBackslashed = "#$%&_{}";
  std::string result;
  result.reserve(text.size());
  for (char c : text) {
    if (c == '\\') {
      result += "\\textbackslash{}";
    } else if (c == '^') {
      result += "\\textasciicircum{}";
    } else if (c == '~') {
      result += "\\textasciitilde{}";
    } else {
      if (kBackslashed.find(c) != std::string::npos) result += '\\';
      result += c;
    }
  }
  return result;
}

void TableFormat::collect_extremes(const SqlQueryHandle& result) {
  // Records without a highlight gather nothing; skip the scan entirely.
  if (!top_level.has_highlight() && !any_highlight(rows) && !any_highlight(columns)) return;
  for (int r = 0; r < result->num_rows(); ++r) {
    // A row's extremes count only through a row record with its own
    // highlight, so other rows need no record of their own.
    const RowColumnFormat* found = rows.find(static_cast<unsigned>(r));
    RowColumnFormat* row_record =
        found != nullptr && found->has_highlight() ? &rows[static_cast<unsigned>(r)] : nullptr;
    for (unsigned c = 0; c < result->num_cols(); ++c) {
      RowColumnFormat& column_record = columns[c];
      if (row_record == nullptr && !column_record.has_highlight() && !top_level.has_highlight()) {
        continue;
      }
      std::string text = result->text_at(static_cast<unsigned>(r), c);
      double value = 0;
      if (text.empty() || !read_numeric(text, value)) continue;
      if (row_record != nullptr) record_value(*row_record, value, text);
      record_value(column_record, value, text);
    }
  }
}

std::string TableFormat::format_cell(unsigned row, unsigned col, const std::string& text) const {
  if (text.empty()) return text;
  return formatted(effective_format(*this, row, col), text);
}

std::string CellFormatter::format_cell(unsigned row, unsigned col, const std::string& text) {
  if (text.empty()) return text;
  if (format_.rows.find(row) != nullptr) return format_.format_cell(row, col, text);
  if (col >= columns_.size()) {
    columns_.resize(col + 1);
    built_.resize(col + 1, false);
  }
  if (!built_[col]) {
    columns_[col] = effective_format(format_, row, col);
    built_[col] = true;
  }
  return formatted(columns_[col], text);
}

bool TableFormat::formats_nothing() const {
  return rows.begin() == rows.end() && columns.begin() == columns.end() && sets_nothing(top_level);
}
