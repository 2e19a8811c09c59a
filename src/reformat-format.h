// Number and cell formatting helpers behind TableFormat::collect_extremes
// and TableFormat::format_cell (declared in reformat.h).
#ifndef DOCWEAVE_REFORMAT_FORMAT_H_
#define DOCWEAVE_REFORMAT_FORMAT_H_

#include <cstddef>
#include <locale>
#include <string>

// Numeric punctuation for digit grouping: '.' as the decimal point and ','
// between groups of three integer digits.  Constructed with a reference
// count of 0, so the locale it is installed in owns and deletes it.
// format_cell writes this grouping itself, around the digits of
// std::to_chars, so that no stream is needed per cell.
class CommaGrouping : public std::numpunct<char> {
 public:
  CommaGrouping() : std::numpunct<char>(std::size_t(0)) {}
  ~CommaGrouping() override;

 protected:
  char do_decimal_point() const override;
  char do_thousands_sep() const override;
  std::string do_grouping() const override;
};

// True when text, after leading white space, is exactly one decimal
// floating-point number (sign, digits with an optional point, optional
// exponent) -- what formatted stream input in the classic locale accepts
// when it must reach the end.  value receives the number; magnitudes beyond
// double saturate at the largest finite double with the number's sign.
bool read_numeric(const std::string& text, double& value);

// Decimals to write for value under digits 2, 3 or 4 significant digits,
// chosen by the signed value (negative values take the most decimals).
// Throws "Error, currently only digits={2,3,4} is implemented." for other
// digits.
int significant_decimals(int digits, double value);

// Puts a backslash before each of # $ % & \ ^ _ { } ~: what MULTIPLOT
// legends write.
std::string latex_escape_text(const std::string& text);

// The text that LaTeX prints as text: \textbackslash{}, \textasciicircum{}
// and \textasciitilde{} for \ ^ ~, a backslash before each of # $ % & _ { },
// every other byte as it is.  What REFORMAT's escape writes.
std::string latex_literal_text(const std::string& text);

#endif  // DOCWEAVE_REFORMAT_FORMAT_H_
