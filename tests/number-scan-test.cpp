// The number tests and conversions against the stream-based functions they
// replace: the references below are those functions as they stood, and each
// new function must answer exactly as its reference over a large table of
// texts, over random texts and under an odd global locale.
#include "number-scan.h"

#include <charconv>
#include <cctype>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <locale>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gnuplot-macro.h"
#include "reformat-format.h"
#include "shorten.h"

namespace reference {

// The text table's numeric-column test.
bool reads_as_number(const std::string& text) {
  std::istringstream in(text);
  double value;
  in >> value;
  return in.eof();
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

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Advances pos over a run of digits and returns how many there were.
size_t skip_digits(const std::string& text, size_t& pos) {
  size_t start = pos;
  while (pos < text.size() && is_digit(text[pos])) ++pos;
  return pos - start;
}

// The MACRO number test.
bool is_plain_number(const std::string& text) {
  size_t pos = 0;
  while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
  size_t digits = skip_digits(text, pos);
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    digits += skip_digits(text, pos);
  }
  if (digits == 0) return false;
  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
    ++pos;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
    if (skip_digits(text, pos) == 0) return false;
  }
  return pos == text.size();
}

// The REFORMAT number test and its value.
bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string::size_type skip_digits_at(const std::string& text, std::string::size_type i) {
  while (i < text.size() && is_digit(text[i])) ++i;
  return i;
}

double to_double(const char* start) {
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
  double value = strtod_l(start, nullptr, c_locale);
  if (std::isinf(value)) {
    value = value > 0 ? std::numeric_limits<double>::max()
                      : std::numeric_limits<double>::lowest();
  }
  return value;
}

bool read_numeric(const std::string& text, double& value) {
  const std::string::size_type n = text.size();
  std::string::size_type i = 0;
  while (i < n && is_space(text[i])) ++i;
  const std::string::size_type start = i;
  if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
  std::string::size_type mantissa = i;
  i = skip_digits_at(text, i);
  std::string::size_type digits = i - mantissa;
  if (i < n && text[i] == '.') {
    std::string::size_type fraction = ++i;
    i = skip_digits_at(text, i);
    digits += i - fraction;
  }
  if (digits == 0) return false;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    std::string::size_type exponent = i;
    i = skip_digits_at(text, i);
    if (i == exponent) return false;
  }
  if (i != n) return false;
  const char* first = text.c_str() + start;
  if (*first == '+') ++first;
  const char* last = text.c_str() + n;
  std::from_chars_result read = std::from_chars(first, last, value);
  if (read.ec != std::errc()) value = to_double(text.c_str() + start);
  return true;
}

}  // namespace reference

namespace {

// The answers of one number function, as one comparable text per input.
using Answer = std::function<std::string(const std::string&)>;

std::string flag(bool b) { return b ? "yes" : "no"; }

// read_numeric's verdict and the exact bits of its value.
std::string numeric_answer(bool numeric, double value) {
  if (!numeric) return "no";
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return "yes " + std::to_string(bits);
}

struct Function {
  const char* name;
  Answer reference;
  Answer tested;
};

const std::vector<Function>& functions() {
  static const std::vector<Function> all = {
      {"text table", [](const std::string& t) { return flag(reference::reads_as_number(t)); },
       [](const std::string& t) { return flag(reads_as_number(t)); }},
      {"shorten_number", reference::shorten_number, shorten_number},
      {"MACRO", [](const std::string& t) { return flag(reference::is_plain_number(t)); },
       [](const std::string& t) { return flag(is_plain_number(t)); }},
      {"REFORMAT",
       [](const std::string& t) {
         double v = 0;
         bool numeric = reference::read_numeric(t, v);
         return numeric_answer(numeric, v);
       },
       [](const std::string& t) {
         double v = 0;
         bool numeric = read_numeric(t, v);
         return numeric_answer(numeric, v);
       }},
  };
  return all;
}

// Every combination of white space, sign, mantissa, exponent and tail,
// with the pieces that each reading treats differently.
std::vector<std::string> table_texts() {
  const std::vector<std::string> leads = {"", " ", "\t", "\n", "\v\f\r", "         ", "\xa0",
                                          "\x1c", "x"};
  const std::vector<std::string> signs = {"", "+", "-", "--", "+-"};
  const std::vector<std::string> mantissas = {
      "", "0", "7", "00012", "123456789", "3.14159265", "1.", ".5", ".", "..", "1.2.3",
      "123456789012345678901234567890", "0.000000000000000000000012345", "1,5", "1'000",
      "0x1A", "0x1p3", "0X", "inf", "INF", "infinity", "nan", "NaN(1)", "1 2", "1_000"};
  const std::vector<std::string> exponents = {
      "", "e", "E", "e5", "E+5", "e-5", "e+", "e-", "e308", "e309", "e-308", "e-320",
      "e-324", "e-400", "e999", "e99999999999", "e+-5", "e5.5", "ee5", "e0x10"};
  const std::vector<std::string> tails = {"", " ", "x", ".", "e", std::string(1, '\0'), "\n"};
  std::vector<std::string> texts;
  for (const std::string& lead : leads)
    for (const std::string& sign : signs)
      for (const std::string& mantissa : mantissas)
        for (const std::string& exponent : exponents)
          for (const std::string& tail : tails)
            texts.push_back(lead + sign + mantissa + exponent + tail);
  // The edges of double's range, spelled out.
  const char* const edges[] = {
      "1.7976931348623157e308", "1.7976931348623158e308", "1.7976931348623159e308",
      "-1.797693134862316e+308", "2.2250738585072014e-308", "2.2250738585072011e-308",
      "4.9406564584124654e-324", "2.4703282292062328e-324", "2.4703282292062327e-324",
      "-2.4703282292062327e-324", "9007199254740993.000", "0.1000000000000000055511151231257827",
      "-0.00000000", "-0.000000000", "100000.0001", "999999.5000", "9999995.000", "0.0001234567",
      "0.00001234567",
      // Where reading by one exact division or multiplication ends.
      "9007199254740992", "9007199254740993", "-9007199254740992e22", "9007199254740992e-22",
      "9007199254740992e23", "9007199254740993e-22", "1e22", "1e23", "1e-22", "1e-23",
      "123e-24", "0.0000000000000000000001", "0.00000000000000000000001", "1234567890123456789",
      "12345678901234567890", "0.1234567890123456789", "4503599627370497.5", "+0", "-0e-30",
      "0e99999"};
  for (const char* edge : edges) texts.push_back(edge);
  return texts;
}

// Random texts over the characters that matter to a number, now and then
// with any byte at all; the seed is fixed, so a failure repeats.
std::vector<std::string> random_texts(size_t count) {
  static const char kAlphabet[] = "0123456789012345678901234567890123456789+-..eE \t\nx,i";
  std::mt19937 random(20261222);
  std::uniform_int_distribution<int> length(0, 20);
  std::uniform_int_distribution<int> pick(0, sizeof kAlphabet - 2);
  std::uniform_int_distribution<int> byte(0, 255);
  std::vector<std::string> texts;
  for (size_t i = 0; i < count; ++i) {
    std::string text(length(random), ' ');
    for (char& c : text) c = byte(random) < 8 ? static_cast<char>(byte(random)) : kAlphabet[pick(random)];
    texts.push_back(text);
  }
  return texts;
}

// Random doubles of every magnitude, written as the documents would hold
// them: every bit pattern but nan and the infinities, in several formats.
std::vector<std::string> random_number_texts(size_t count) {
  std::mt19937_64 random(1226);
  const char* const formats[] = {"%.17g", "%.9g", "%.12e", "%.10f", "%+.3E",
                                 "%.20g", "%.2f",  "%.0f",  "%.6f"};
  std::vector<std::string> texts;
  char buffer[512];
  for (size_t i = 0; texts.size() < count; ++i) {
    std::uint64_t bits = random();
    // Half the values near 1, where documents mostly are.
    if (i % 2 == 0) bits = (bits & 0x800fffffffffffffULL) | (std::uint64_t(1013 + i % 20) << 52);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    if (!std::isfinite(value)) continue;
    std::snprintf(buffer, sizeof buffer, formats[i % 9], value);
    texts.push_back(buffer);
  }
  return texts;
}

// Expected answers of every function, worked out by the references now.
std::vector<std::vector<std::string>> reference_answers(const std::vector<std::string>& texts) {
  std::vector<std::vector<std::string>> answers;
  for (const Function& f : functions()) {
    answers.emplace_back();
    for (const std::string& text : texts) answers.back().push_back(f.reference(text));
  }
  return answers;
}

// Compares every function's answers with the expected ones; reports the
// first few differences of each function, not thousands.
void expect_answers(const std::vector<std::string>& texts,
                    const std::vector<std::vector<std::string>>& expected) {
  for (size_t f = 0; f < functions().size(); ++f) {
    int differences = 0;
    for (size_t i = 0; i < texts.size(); ++i) {
      std::string got = functions()[f].tested(texts[i]);
      if (got == expected[f][i]) continue;
      if (++differences <= 5) {
        ADD_FAILURE() << functions()[f].name << " on '" << texts[i] << "': got '" << got
                      << "', want '" << expected[f][i] << "'";
      }
    }
    EXPECT_EQ(0, differences) << functions()[f].name;
  }
}

// A German-style numeric punctuation: ',' as the decimal point, '.' between
// groups of three digits.
class CommaDecimal : public std::numpunct<char> {
 protected:
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

// Installs odd C and C++ locales for its lifetime and puts back the
// classic ones.
class OddLocales {
 public:
  OddLocales() {
    std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    const char* const names[] = {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "C.UTF-8"};
    for (const char* name : names) {
      if (std::setlocale(LC_ALL, name) != nullptr) {
        c_locale = name;
        break;
      }
    }
  }
  ~OddLocales() {
    std::setlocale(LC_ALL, "C");
    std::locale::global(std::locale::classic());
  }
  std::string c_locale = "C";
};

TEST(NumberScanTest, EachTestAnswersAsItsStreamReadingDidOverTheTable) {
  const std::vector<std::string> texts = table_texts();
  ASSERT_GT(texts.size(), 100000u);
  expect_answers(texts, reference_answers(texts));
}

TEST(NumberScanTest, EachTestAnswersAsItsStreamReadingDidOnRandomTexts) {
  std::vector<std::string> texts = random_texts(100000);
  const std::vector<std::string> numbers = random_number_texts(100000);
  texts.insert(texts.end(), numbers.begin(), numbers.end());
  expect_answers(texts, reference_answers(texts));
}

TEST(NumberScanTest, AnswersDoNotDependOnTheLocale) {
  std::vector<std::string> texts = table_texts();
  const std::vector<std::string> numbers = random_number_texts(20000);
  texts.insert(texts.end(), numbers.begin(), numbers.end());
  const std::vector<std::vector<std::string>> expected = reference_answers(texts);
  OddLocales odd;
  SCOPED_TRACE("C locale " + odd.c_locale);
  // The odd locale is in force: today's text-table test, reading through
  // the global locale, would take "1,5" for a number.
  ASSERT_TRUE(reference::reads_as_number("1,5"));
  expect_answers(texts, expected);
}

// The readings differ from each other; the table above holds them to
// their references, these cases say where.
TEST(NumberScanTest, TheReadingsDifferWhereTheirCallersNeedIt) {
  struct Case {
    const char* text;
    bool to_end;
    bool decimal;
  };
  const Case cases[] = {
      {"12", true, true},     {" -3.5e2", true, true}, {"+.5", true, true},
      {"-", true, false},     {".", true, false},      {"1e", true, false},
      {"1e+", true, false},   {"  ", true, false},     {"", true, false},
      {"1e999", true, true},  {"12 ", false, false},   {"12abc", false, false},
      {"0x1A", false, false}, {"inf", false, false},   {"1,5", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.to_end, reads_as_number(c.text)) << c.text;
    EXPECT_EQ(c.decimal, is_decimal_number(c.text)) << c.text;
  }
  double value = 0;
  ASSERT_TRUE(read_decimal_number("1e999", &value));
  EXPECT_EQ(std::numeric_limits<double>::infinity(), value);
  ASSERT_TRUE(read_decimal_number("-1e-400", &value));
  EXPECT_EQ(0.0, value);
  EXPECT_TRUE(std::signbit(value));
  ASSERT_TRUE(read_decimal_number("4.9406564584124654e-324", &value));
  EXPECT_EQ(std::numeric_limits<double>::denorm_min(), value);
  EXPECT_EQ("1e999999999", shorten_number("1e999999999"));
  EXPECT_EQ("0", shorten_number("1e-999999999"));
}

}  // namespace
