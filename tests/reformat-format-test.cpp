#include "reformat-format.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <locale>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "reformat.h"
#include "sql-database.h"

namespace {

typedef std::vector<std::vector<std::string>> Cells;

// A cached result over fixed texts.
class FakeResult : public SqlQueryImpl {
 public:
  explicit FakeResult(const Cells& cells) : SqlQueryImpl("fake"), cells_(cells) {}
  int num_rows() override { return static_cast<int>(cells_.size()); }
  unsigned num_cols() override {
    return cells_.empty() ? 0 : static_cast<unsigned>(cells_[0].size());
  }
  std::string col_name(unsigned) override { return "c"; }
  int current_row() override { return 0; }
  bool step() override { return false; }
  bool is_null(unsigned) override { return false; }
  std::string text(unsigned) override { return std::string(); }
  void cache_all_rows() override {}
  bool is_null_at(unsigned row, unsigned col) override { return cells_[row][col].empty(); }
  std::string text_at(unsigned row, unsigned col) override { return cells_[row][col]; }

 private:
  Cells cells_;
};

TableFormat parsed(const std::string& keys) {
  TableFormat format;
  std::string text = "REFORMAT(" + keys + ")";
  format.parse_clause(text);
  return format;
}

// Every cell of the result formatted under the clause keys; a
// CellFormatter over the same format must write the same.
Cells formatted(const std::string& keys, const Cells& cells) {
  TableFormat format = parsed(keys);
  SqlQueryHandle result(new FakeResult(cells));
  format.collect_extremes(result);
  CellFormatter formatter(format);
  Cells out = cells;
  for (unsigned r = 0; r < cells.size(); ++r) {
    for (unsigned c = 0; c < cells[r].size(); ++c) {
      out[r][c] = format.format_cell(r, c, cells[r][c]);
      EXPECT_EQ(out[r][c], formatter.format_cell(r, c, cells[r][c])) << "row " << r << " col " << c;
    }
  }
  return out;
}

struct CellCase {
  const char* keys;
  const char* text;
  const char* result;
};

const CellCase kCells[] = {
    // Empty cells are never framed or formatted.
    {"precision=2 prefix=< suffix=> escape", "", ""},
    // Texts that are not numbers: escaped and framed only.
    {"precision=2", "12 ", "12 "},
    {"precision=2 prefix=< suffix=>", "12 ", "<12 >"},
    {"precision=2 round=1 group", "-", "-"},
    {"precision=2 prefix=<", "1e", "<1e"},
    {"precision=2", "1,5", "1,5"},
    {"precision=2", "0x10", "0x10"},
    {"precision=2", "inf", "inf"},
    {"escape", "a_b%c", "a\\_b\\%c"},
    {"escape", "{x}", "\\{x\\}"},
    {"escape", "#$%&_{}ok", "\\#\\$\\%\\&\\_\\{\\}ok"},
    // A backslash before these would break the row or set an accent.
    {"escape", "a\\b^c~d", "a\\textbackslash{}b\\textasciicircum{}c\\textasciitilde{}d"},
    {"escape", "\\\\ ~~", "\\textbackslash{}\\textbackslash{} \\textasciitilde{}\\textasciitilde{}"},
    {"escape", "caf\xc3\xa9 <|>", "caf\xc3\xa9 <|>"},
    {"escape prefix=$ suffix=_", "a", "$a_"},
    {"", "a_b", "a_b"},
    // Numbers without a formatting key keep their text exactly.
    {"", " 12", " 12"},
    {"escape prefix=[ suffix=]", "1e3", "[1e3]"},
    // Fixed-point formatting.
    {"precision=2", " 12", "12.00"},
    {"precision=0", "2.5", "2"},
    {"precision=0", "3.5", "4"},
    {"precision=1", "12345.26", "12345.3"},
    {"precision=1 width=9", "12345.26", " 12345.3"},
    {"width=8", "3.5", "3.500000"},
    {"width=10", "3.5", "  3.500000"},
    {"width=0", "3.5", "3.500000"},
    {"precision=1 prefix=$ suffix=$", "5", "$5.0$"},
    // Grouping.
    {"group", "1234", "1,234.000000"},
    {"group precision=0", "-1234567", "-1,234,567"},
    {"group precision=0", "-123", "-123"},
    {"group={,} precision=1", "1234", "1{,}234.0"},
    {"group=( ) precision=1", "1234567.5", "1 234 567.5"},
    {"group precision=0 width=10", "1234", "     1,234"},
    {"group={,} precision=0 width=7", "1234", "  1{,}234"},
    {"group precision=2", "999.999", "1,000.00"},
    // Significant digits.
    {"digits=2", "0.5", "0.50"},
    {"digits=2", "9.96", "10.0"},
    {"digits=2", "-5", "-5.00"},
    {"digits=2", "1234.4", "1234"},
    {"digits=2 group", "1234.4", "1,234"},
    {"digits=2 width=10 precision=5", "0.5", "0.50"},
    {"digits=3", "12.345", "12.3"},
    {"digits=3", "123.45", "123"},
    {"digits=4", "1.5", "1.500"},
    {"digits=4", "999.94", "999.9"},
    {"digits=5", "abc", "abc"},
    {"digits=5", "", ""},
    // Rounding.
    {"floor", "-2.5", "-3"},
    {"ceil", "2.1", "3"},
    {"round=floor", "2.9", "2"},
    {"round=1", "2.25", "2.3"},
    {"round=1", "-2.25", "-2.3"},
    {"round=-1", "123.4", "120"},
    {"round=-2", "150", "200"},
    {"round", "123.4", "120"},
    {"round=2", "1.005e0", "1.00"},
    {"floor precision=2", "3.7", "3.00"},
    {"round=1 precision=3", "2.25", "2.300"},
    // A unit coarser than any double rounds to zero, not to nan.
    {"round=-400", "2.5", "0"},
    {"round=-400", "-4", "-0"},
    {"round=400 precision=1", "0", "0.0"},
    {"ceil digits=2", "0.41", "1.0"},
    // Decimals come from the exact binary value, ties going to even.
    {"precision=2", "-2.345", "-2.35"},
    {"precision=0", "0.5", "0"},
    {"precision=0", "1.5", "2"},
    {"precision=2", "0.125", "0.12"},
    {"precision=2", "0.375", "0.38"},
    {"precision=2", "2.675", "2.67"},
    {"precision=17", "0.1", "0.10000000000000001"},
    {"precision=3", "1e-7", "0.000"},
    // A negative value that rounds to zero keeps its sign.
    {"precision=0", "-0.4", "-0"},
    {"precision=6", "-1e-7", "-0.000000"},
    {"group precision=2", "-0", "-0.00"},
    {"group precision=0", "-0.4", "-0"},
    // Every integer digit of a large value, grouped.
    {"precision=0", "1e22", "10000000000000000000000"},
    {"group precision=0", "1e23", "99,999,999,999,999,991,611,392"},
    {"precision=0", "123456789012345678901234567890", "123456789012345677877719597056"},
    {"group precision=0", "-999.5", "-1,000"},
    {"group precision=1 width=12", "-1234.5", "    -1,234.5"},
    {"group precision=1 width=3", "-1234.5", "-1,234.5"},
    {"group=. precision=1", "1234567.25", "1.234.567.2"},
    {"group=() precision=0", "1234567", "1234567"},
    {"group precision=0 prefix=$ suffix=k", "12345", "$12,345k"},
    {"digits=3 group", "-1234.5", "-1,234.500"},
    {"round=-3 group", "1234567", "1,235,000"},
};

TEST(ReformatFormatCell, FormatsSingleCells) {
  for (const CellCase& c : kCells) {
    SCOPED_TRACE(std::string(c.keys) + " on '" + c.text + "'");
    EXPECT_EQ(c.result, parsed(c.keys).format_cell(0, 0, c.text));
  }
}

// printf's fixed-point text of value with n decimals, ',' put between
// the groups of three integer digits when grouped.
std::string printf_fixed(double value, int decimals, bool grouped) {
  std::vector<char> buffer(decimals + 400);
  std::snprintf(buffer.data(), buffer.size(), "%.*f", decimals, value);
  std::string text = buffer.data();
  if (!grouped) return text;
  size_t begin = text[0] == '-' ? 1 : 0;
  size_t end = text.find('.');
  if (end == std::string::npos) end = text.size();
  for (size_t at = end; at > begin + 3; at -= 3) text.insert(at - 3, 1, ',');
  return text;
}

// Doubles of every magnitude, each written with enough digits to be read
// back exactly, against what printf makes of them.
TEST(ReformatFormatCell, NumbersAsPrintfWritesThem) {
  std::mt19937_64 random(20261229);
  std::vector<double> values = {0.0, -0.0, 1.0, -1.0, 0.5, 2.5, -2.5, 999.5, 999999.5,
                                1e15, 1e16, 1e17, 9007199254740993.0,
                                std::numeric_limits<double>::max(),
                                std::numeric_limits<double>::lowest(),
                                std::numeric_limits<double>::min(),
                                std::numeric_limits<double>::denorm_min()};
  while (values.size() < 600) {
    uint64_t bits = random();
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    if (std::isfinite(value)) values.push_back(value);
    // Everyday magnitudes, too, and their halves.
    double everyday = static_cast<double>(random() % 20000001) / 1000.0 - 10000.0;
    values.push_back(everyday);
    values.push_back(everyday + 0.0005);
  }
  for (int decimals : {0, 1, 2, 3, 6, 10, 17, 25, 330}) {
    TableFormat plain = parsed("precision=" + std::to_string(decimals));
    TableFormat grouped = parsed("group precision=" + std::to_string(decimals));
    for (double value : values) {
      char text[40];
      std::snprintf(text, sizeof text, "%.17g", value);
      SCOPED_TRACE(std::string(text) + " with " + std::to_string(decimals) + " decimals");
      ASSERT_EQ(printf_fixed(value, decimals, false), plain.format_cell(0, 0, text));
      ASSERT_EQ(printf_fixed(value, decimals, true), grouped.format_cell(0, 0, text));
    }
  }
}

// Precision and width far beyond what a double holds must give the same
// text a small request would, only longer, and must not crash.
TEST(ReformatFormatCell, HugePrecisionAndWidthPadWithoutOverflow) {
  EXPECT_EQ("1.5" + std::string(99999, '0'),
            parsed("precision=100000").format_cell(0, 0, "1.5"));
  EXPECT_EQ(std::string(99992, ' ') + "3.500000",
            parsed("width=100000").format_cell(0, 0, "3.5"));
  EXPECT_EQ(std::string(1992, ' ') + "1,234.000000",
            parsed("group width=2004").format_cell(0, 0, "1234"));
  std::string exact = parsed("precision=1100").format_cell(0, 0, "0.1");
  EXPECT_EQ(exact + "00", parsed("precision=1102").format_cell(0, 0, "0.1"));
}

// Where the scaled value leaves the range of double there is nothing left
// to round: the cell reads as with the same decimals and no rounding,
// never as inf or nan.
TEST(ReformatFormatCell, RoundingBeyondDoubleRangeKeepsValue) {
  const struct {
    const char* rounding;
    const char* plain;
    const char* text;
  } cases[] = {
      {"round=10", "precision=10", "1e300"},
      {"round=1", "precision=1", "-1e400"},
      {"round=-308 precision=0", "precision=0", "1.7e308"},
      {"round=400 precision=1", "precision=1", "2.5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.rounding) + " on '" + c.text + "'");
    std::string got = parsed(c.rounding).format_cell(0, 0, c.text);
    EXPECT_EQ(parsed(c.plain).format_cell(0, 0, c.text), got);
    EXPECT_EQ(std::string::npos, got.find_first_of("ain")) << got;
  }
}

TEST(ReformatFormatCell, FormatsNothingOnlyWithoutKeys) {
  EXPECT_TRUE(TableFormat().formats_nothing());
  EXPECT_TRUE(parsed("").formats_nothing());
  for (const char* keys : {"precision=0", "width=1", "digits=2", "group", "floor", "ceil",
                           "round=1", "escape", "prefix=x", "suffix=x", "min=bold", "max=()",
                           "col 0 (precision=1)", "row 3 (escape)"}) {
    SCOPED_TRACE(keys);
    EXPECT_FALSE(parsed(keys).formats_nothing());
  }
}

TEST(ReformatFormatCell, UnsupportedDigitsFailOnNumbersOnly) {
  for (const char* keys : {"digits=5", "digits=0", "digits=1"}) {
    SCOPED_TRACE(keys);
    TableFormat format = parsed(keys);
    try {
      format.format_cell(0, 0, "7");
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ("Error, currently only digits={2,3,4} is implemented.", e.what());
    }
    EXPECT_EQ("x", format.format_cell(0, 0, "x"));
  }
}

TEST(ReformatFormatCell, RowAndColumnKeysOverrideTableKeys) {
  TableFormat format = parsed("precision=1 prefix=< row 1 (precision=2) col 1 (precision=3)");
  EXPECT_EQ("<1.0", format.format_cell(0, 0, "1"));
  EXPECT_EQ("<1.00", format.format_cell(1, 0, "1"));
  EXPECT_EQ("<1.000", format.format_cell(0, 1, "1"));
  EXPECT_EQ("<1.000", format.format_cell(1, 1, "1"));  // column wins over row

  format = parsed("row 0 (escape) col 1 (prefix=x)");
  EXPECT_EQ("a\\_", format.format_cell(0, 0, "a_"));
  EXPECT_EQ("xa\\_", format.format_cell(0, 1, "a_"));
  EXPECT_EQ("xa_", format.format_cell(1, 1, "a_"));
}

struct HighlightCase {
  const char* keys;
  Cells cells;
  Cells result;
};

const HighlightCase kHighlights[] = {
    {"col 0 (max=bold)", {{"-3"}, {"-1"}, {"-2"}}, {{"-3"}, {"\\textbf{-1}"}, {"-2"}}},
    {"col 0 (min=emph)", {{"-3"}, {"-1"}, {"-2"}}, {{"\\emph{-3}"}, {"-1"}, {"-2"}}},
    // Texts are compared, not values; the first text of the extreme counts.
    {"col 0 (min=bold)", {{"1.0"}, {"1"}, {"1.00"}}, {{"\\textbf{1.0}"}, {"1"}, {"1.00"}}},
    {"col 0 (min=bold)", {{"1"}, {"2"}, {"1"}}, {{"\\textbf{1}"}, {"2"}, {"\\textbf{1}"}}},
    // One cell is both extremes: the minimum is tested first.
    {"col 0 (min=emph max=bold)", {{"4"}}, {{"\\emph{4}"}}},
    {"col 0 (min=() max=bold)", {{"4"}}, {{"4"}}},
    {"col 0 (max=bold)", {{"4"}}, {{"\\textbf{4}"}}},
    // Empty, NULL and non-numeric cells never become extremes.
    {"col 0 (min=bold max=emph)",
     {{""}, {"x"}, {"-"}, {"1e"}, {"3"}, {"2"}},
     {{""}, {"x"}, {"-"}, {"1e"}, {"\\emph{3}"}, {"\\textbf{2}"}}},
    // The highlight encloses the framed, formatted number.
    {"col 0 (prefix=$ suffix=$ precision=1 max=bold)",
     {{"5"}, {"2"}},
     {{"\\textbf{$5.0$}"}, {"$2.0$"}}},
    // Row records find each row's extremes.
    {"row 0 (max=bold)", {{"1", "5", "3"}, {"9", "0", "2"}}, {{"1", "\\textbf{5}", "3"}, {"9", "0", "2"}}},
    // A range of rows or columns shares its keys, not its extremes.
    {"rows 0-4294967295 (max=bold)",
     {{"1", "5", "3"}, {"9", "0", "2"}},
     {{"1", "\\textbf{5}", "3"}, {"\\textbf{9}", "0", "2"}}},
    {"cols 0-1 (min=emph) col 1 (precision=1)",
     {{"2", "7", "3"}, {"1", "6", "0"}},
     {{"2", "7.0", "3"}, {"\\emph{1}", "\\emph{6.0}", "0"}}},
    // A column's own code decides its cells; the row's decides the others.
    {"row 0 (min=emph) col 1 (min=bold)",
     {{"2", "7", "3"}, {"1", "6", "0"}},
     {{"\\emph{2}", "7", "3"}, {"1", "\\textbf{6}", "0"}}},
    // Table-wide keys set apart each column's extreme.
    {"max=bold min=emph",
     {{"1", "30"}, {"2", "10"}, {"3", "20"}},
     {{"\\emph{1}", "\\textbf{30}"}, {"2", "\\emph{10}"}, {"\\textbf{3}", "20"}}},
    {"max=bold col 1 (max=())",
     {{"1", "30"}, {"2", "10"}},
     {{"1", "30"}, {"\\textbf{2}", "10"}}},
    {"max=bold row 0 (max=emph)",
     {{"1", "30"}, {"2", "10"}},
     {{"1", "\\emph{30}"}, {"\\textbf{2}", "10"}}},
    // Without any highlight key nothing is set apart.
    {"precision=0", {{"1"}, {"2"}}, {{"1"}, {"2"}}},
};

TEST(ReformatExtremes, HighlightsRowAndColumnExtremes) {
  for (const HighlightCase& c : kHighlights) {
    SCOPED_TRACE(c.keys);
    EXPECT_EQ(c.result, formatted(c.keys, c.cells));
  }
}

TEST(ReformatExtremes, RecordsValuesAndFirstTexts) {
  TableFormat format = parsed("col 1 (max=bold)");
  SqlQueryHandle result(new FakeResult({{"a", "2.0"}, {"b", "5"}, {"c", "5.0"}, {"d", ""}}));
  format.collect_extremes(result);
  ASSERT_NE(nullptr, format.columns.find(1));
  const RowColumnFormat& column = *format.columns.find(1);
  EXPECT_EQ(2.0, column.min_value);
  EXPECT_EQ("2.0", column.min_text);
  EXPECT_EQ(5.0, column.max_value);
  EXPECT_EQ("5", column.max_text);
  // Column 0 holds no number: its record keeps the start values.
  ASSERT_NE(nullptr, format.columns.find(0));
  EXPECT_EQ("", format.columns.find(0)->max_text);
  EXPECT_EQ(std::numeric_limits<double>::max(), format.columns.find(0)->min_value);
  // The table-wide record is never filled.
  EXPECT_EQ("", format.top_level.min_text);
}

// The numeric test must agree with formatted stream input that has to reach
// the end of the text (overflow reading as the largest finite double).
bool stream_numeric(const std::string& text, double& value) {
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  in >> value;
  return in.eof() &&
         (!in.fail() || std::fabs(value) == std::numeric_limits<double>::max());
}

TEST(ReformatNumeric, AgreesWithStreamInput) {
  const char* texts[] = {"12",   " -1.5e3", "+.5",   "12 ",   "1,5",    "0x10",  "abc",
                         "inf",  "nan",     " ",     "",      "-",      ".",     "1e",
                         "1e+",  "1.",      ".e5",   "1e400", "-1e400", "1e-400", "\n\t7",
                         "1.5.2", "1e5.3",  "--1",   "+-1",   "00012",  "1E5",   "5e+03",
                         "-0",   "1e-5x",   "1 2",   "+",     "e5",     "4.e2",  "\v3",
                         "4.9e-324", "2e-320", "-1e-330", "1.7976931348623157e308",
                         "1.7976931348623159e308", "+0.0", "123456789012345678901234567890"};
  for (const char* text : texts) {
    SCOPED_TRACE(std::string("'") + text + "'");
    double expected = 0, got = 0;
    bool numeric = stream_numeric(text, expected);
    EXPECT_EQ(numeric, read_numeric(text, got));
    if (numeric) {
      EXPECT_EQ(expected, got);
    }
  }
  double value = 0;
  ASSERT_TRUE(read_numeric("-1e400", value));
  EXPECT_EQ(std::numeric_limits<double>::lowest(), value);
}

TEST(ReformatCommaGrouping, GroupsThreeDigitsWithPoint) {
  std::ostringstream out;
  out.imbue(std::locale(std::locale::classic(), new CommaGrouping));
  out << std::fixed;
  out.precision(2);
  out << 1234567.891 << ' ' << -1234.0 << ' ' << 999.0;
  EXPECT_EQ("1,234,567.89 -1,234.00 999.00", out.str());
}

TEST(ReformatDigitsTable, ChoosesDecimalsBySignedValue) {
  struct Row {
    double value;
    int decimals[3];  // digits 2, 3, 4
  } rows[] = {
      {-5000, {2, 3, 4}}, {0.999, {2, 3, 4}}, {1, {1, 2, 3}},    {9.99, {1, 2, 3}},
      {10, {0, 1, 2}},    {99.9, {0, 1, 2}},  {100, {0, 0, 1}},  {999, {0, 0, 1}},
      {1000, {0, 0, 0}},  {1e9, {0, 0, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    for (int digits = 2; digits <= 4; ++digits) {
      EXPECT_EQ(row.decimals[digits - 2], significant_decimals(digits, row.value));
    }
  }
}

}  // namespace
