/*
 * Checks the REFORMAT clause parser on whole clauses and on number lists, then the scanners and
 * the record merge on their own. The clause and number-list tests walk tables of inputs, and the
 * describe() overloads flatten a parsed TableFormat to one line, so an expected result is a string
 * such as top{precision=2}. Accepted clauses are compared on both the record and the query text
 * left behind, refused ones on the exact message and on the input staying unchanged. Tests share
 * constant tables only; each builds its own records and strings.
 */
#include "reformat.h"

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Gives describe() a printable word for each code. describe() rules out HIGHLIGHT_UNSET before it
// calls, so "unset" in a failure message means a code outside the three named here.
const char* highlight_name(int code) {
  switch (code) {
    case HIGHLIGHT_NONE: return "none";
    case HIGHLIGHT_BOLD: return "bold";
    case HIGHLIGHT_EMPH: return "emph";
    default: return "unset";
  }
}

// The settings of a record that differ from a fresh one, in field order.
std::string describe(const RowColumnFormat& f) {
  // Supplies the defaults to compare against, so the expected strings need not know them. A
  // setting written with its default value therefore looks the same as one left out.
  const RowColumnFormat fresh;
  std::ostringstream out;
  if (f.escape) out << " escape";
  // The mode holds one value, so at most one of these three words is printed.
  if (f.round_mode == ROUND_FLOOR) out << " floor";
  if (f.round_mode == ROUND_CEIL) out << " ceil";
  if (f.round_mode == ROUND_DIGITS) out << " round";
  // Compared apart from the mode, because the digits outlive a change of mode: "round=3 floor"
  // ends as "floor round_digits=3".
  if (f.round_digits != fresh.round_digits) out << " round_digits=" << f.round_digits;
  if (f.precision != fresh.precision) out << " precision=" << f.precision;
  if (f.width != fresh.width) out << " width=" << f.width;
  if (f.digits != fresh.digits) out << " digits=" << f.digits;
  if (!f.group.empty()) out << " group='" << f.group << "'";
  if (!f.prefix.empty()) out << " prefix='" << f.prefix << "'";
  if (!f.suffix.empty()) out << " suffix='" << f.suffix << "'";
  // Tested against HIGHLIGHT_UNSET rather than HIGHLIGHT_NONE, so a highlight that was switched
  // off still shows, as max=none.
  if (f.min_highlight != HIGHLIGHT_UNSET) out << " min=" << highlight_name(f.min_highlight);
  if (f.max_highlight != HIGHLIGHT_UNSET) out << " max=" << highlight_name(f.max_highlight);
  // No expected string contains this word, so a clause whose parsing changed one of these four
  // fields would fail its case.
  if (f.min_value != fresh.min_value || f.max_value != fresh.max_value ||
      !f.min_text.empty() || !f.max_text.empty()) {
    out << " extremes-touched";
  }
  // Each part above begins with a blank, and substr(1) drops the first one: " escape width=4"
  // becomes "{escape width=4}". Empty text is handled apart because substr(1) on it would throw
  // std::out_of_range.
  std::string text = out.str();
  return text.empty() ? "{}" : "{" + text.substr(1) + "}";
}

// "<word><first>" or "<word><first>-<last>" and the record, per range.
std::string describe(const char* word, const IndexFormats& records) {
  std::string text;
  // Entries are printed in the container's own order, and the expected strings count on that being
  // ascending.
  for (const auto& entry : records) {
    text += std::string(" ") + word + std::to_string(entry.first);
    // The key is the first index of the range and last is its inclusive end, so key 2 with last 3
    // prints as col2-3 and key 1 with last 1 as plain col1.
    if (entry.second.last != entry.first) text += "-" + std::to_string(entry.second.last);
    text += describe(entry.second.format);
  }
  return text;
}

std::string describe(const TableFormat& table) {
  // The order is top level, columns, rows, whatever the order in the clause. The top-level braces
  // are printed even when empty, while a table without groups adds nothing after them.
  return "top" + describe(table.top_level) + describe("col", table.columns) +
         describe("row", table.rows);
}

// One accepted input with both results of parsing it. A text that does not start with the clause
// is accepted too: query then equals text and format is top{}.
struct ClauseCase {
  const char* text;
  const char* query;   // what parse_clause leaves behind
  const char* format;  // describe() of the parsed format
};

// A value without parentheses ends at the next blank, so in "col 1 = precision=2 width=3" the
// column gets the precision and the width goes to the top level. Groups over shared indexes merge:
// with prefix a on 0-9, adding suffix b to 3-4 and escape to 8-12 cuts at 3, 5, 8 and 10, and 8-9
// carries both prefix and escape. Numbers above 4294967295 are clamped to it. Touching ranges
// within one list are joined, but equal neighbours made by different groups stay apart, as row0-1,
// row2 and row3-4 do.
const ClauseCase kClauses[] = {
    // Where a clause is recognised.
    {"REFORMAT (precision=2) SELECT x FROM t", "SELECT x FROM t", "top{precision=2}"},
    {"REFORMAT(precision=2)SELECT 1", "SELECT 1", "top{precision=2}"},
    {"REFORMAT\t(precision=2)  SELECT 1  ", "SELECT 1", "top{precision=2}"},
    {"REFORMAT()", "", "top{}"},
    {"REFORMAT(  escape  )   ", "", "top{escape}"},
    {"reformat(precision=2) SELECT 1", "reformat(precision=2) SELECT 1", "top{}"},
    {" REFORMAT(precision=2) SELECT 1", " REFORMAT(precision=2) SELECT 1", "top{}"},
    {"REFORM", "REFORM", "top{}"},
    {"", "", "top{}"},
    {"SELECT 1", "SELECT 1", "top{}"},
    // Parentheses in the query after the clause are the query's own.
    {"REFORMAT(escape) SELECT max(a) FROM t", "SELECT max(a) FROM t", "top{escape}"},
    // Groups.
    {"REFORMAT(col 1 = (max=bold precision=2)) SELECT a, b FROM t", "SELECT a, b FROM t",
     "top{} col1{precision=2 max=bold}"},
    {"REFORMAT(cols 0,2-3 (prefix=( ) escape))", "",
     "top{} col0{escape prefix=' '} col2-3{escape prefix=' '}"},
    {"REFORMAT(columns 1 (width=4) column 1 (width=5))", "", "top{} col1{width=5}"},
    {"REFORMAT(row 0 (max=bold))", "", "top{} row0{max=bold}"},
    {"REFORMAT(rows 1-2 = min=em)", "", "top{} row1-2{min=emph}"},
    {"REFORMAT(col 1 = precision=2 width=3)", "", "top{width=3} col1{precision=2}"},
    {"REFORMAT(col 1, = escape)", "", "top{} col1{escape}"},
    {"REFORMAT(col = escape)", "", "top{}"},
    {"REFORMAT(col 1 (prefix=x) col 1 (prefix=))", "", "top{} col1{prefix='x'}"},
    {"REFORMAT(col 1 (max=bold) col 1 (max))", "", "top{} col1{max=none}"},
    {"REFORMAT(col 1 (max=bold precision=1) col 1 (width=2))", "",
     "top{} col1{precision=1 width=2 max=bold}"},
    {"REFORMAT(col 4294967295 = escape)", "", "top{} col4294967295{escape}"},
    // Lists are kept as ranges, however many numbers they cover; groups
    // over parts of a range split it.
    {"REFORMAT(col 0-4000000000 = escape)", "", "top{} col0-4000000000{escape}"},
    {"REFORMAT(col 0-999999,1000000 = escape)", "", "top{} col0-1000000{escape}"},
    {"REFORMAT(col 5,1-2,3 = escape)", "", "top{} col1-3{escape} col5{escape}"},
    {"REFORMAT(cols 0-9 (prefix=a) col 3-4 (suffix=b) col 8-12 = escape)", "",
     "top{} col0-2{prefix='a'} col3-4{prefix='a' suffix='b'} col5-7{prefix='a'} "
     "col8-9{escape prefix='a'} col10-12{escape}"},
    {"REFORMAT(col 0-4294967295 = escape col 4294967295 (prefix=x) col 0 (suffix=y))", "",
     "top{} col0{escape suffix='y'} col1-4294967294{escape} col4294967295{escape prefix='x'}"},
    {"REFORMAT(row 2 (max=bold) rows 0-4 (max=em))", "",
     "top{} row0-1{max=emph} row2{max=emph} row3-4{max=emph}"},
    {"REFORMAT(col 99999999999 = escape)", "", "top{} col4294967295{escape}"},
    {"REFORMAT(col 4294967294-4294967295 = escape)", "",
     "top{} col4294967294-4294967295{escape}"},
    // Top-level keys, before, between and after groups; later ones win.
    {"REFORMAT(precision=1 col 0 (escape) precision=3)", "", "top{precision=3} col0{escape}"},
    {"REFORMAT(group)", "", "top{group=','}"},
    {"REFORMAT(group=( ))", "", "top{group=' '}"},
    {"REFORMAT(group=.)", "", "top{group='.'}"},
    {"REFORMAT(group= {,} )", "", "top{group='{,}'}"},
    {"REFORMAT(prefix=$ suffix=$)", "", "top{prefix='$' suffix='$'}"},
    {"REFORMAT(prefix=x prefix)", "", "top{}"},
    {"REFORMAT(round=2)", "", "top{round round_digits=2}"},
    {"REFORMAT(round)", "", "top{round}"},
    {"REFORMAT(round=-2)", "", "top{round round_digits=-2}"},
    {"REFORMAT(round=ceil)", "", "top{ceil}"},
    {"REFORMAT(round=floor)", "", "top{floor}"},
    {"REFORMAT(round=3 floor)", "", "top{floor round_digits=3}"},
    {"REFORMAT(ceil)", "", "top{ceil}"},
    {"REFORMAT(precision)", "", "top{}"},
    {"REFORMAT(precision=( ))", "", "top{}"},
    {"REFORMAT(precision = 2)", "", "top{precision=2}"},
    {"REFORMAT(precision=+2 width=-3)", "", "top{precision=2 width=-3}"},
    {"REFORMAT(precision=100000 width=100000 round=100000)", "",
     "top{round round_digits=100000 precision=100000 width=100000}"},
    {"REFORMAT(precision=-100000 width=-100000 round=-100000)", "",
     "top{round round_digits=-100000 precision=-100000 width=-100000}"},
    {"REFORMAT(digits=2147483647)", "", "top{digits=2147483647}"},
    {"REFORMAT(digits=3)", "", "top{digits=3}"},
    {"REFORMAT(min bold max=(emph))", "", "top{min=bold max=emph}"},
    {"REFORMAT(minimum=bf maximum = em)", "", "top{min=bold max=emph}"},
    {"REFORMAT(max)", "", "top{max=none}"},
};

TEST(ReformatClause, ParsesRecordsAndLeavesQuery) {
  for (const ClauseCase& c : kClauses) {
    // Names the input in a failure message, since the rows all fail at the same source line.
    SCOPED_TRACE(c.text);
    // A fresh record for each row, so that settings cannot leak from one case into the next.
    TableFormat format;
    // parse_clause edits its argument, so it gets a std::string copy of the literal.
    std::string text = c.text;
    format.parse_clause(text);
    // After a clause, blanks at both ends of the query are gone; a text without a clause comes
    // back as it was, leading blank included.
    EXPECT_EQ(c.query, text);
    EXPECT_EQ(c.format, describe(format));
  }
}

// An input and the full text of the std::runtime_error it must cause. The clause errors and the
// number-list errors both use it.
struct ErrorCase {
  const char* text;
  const char* message;
};

// Messages are matched to the last character, trailing blanks included. The limits pair with
// kClauses: precision, width and round take 100000 there and are refused at 100001 here, while
// digits takes 2147483647. A key can take its value without "=", so in "precision width=3" the
// text width=3 becomes the value and the message says precision=width=3.
const ErrorCase kErrors[] = {
    {"REFORMAT precision=2 SELECT 1", "Invalid REFORMAT clause: no parentheses"},
    {"REFORMAT", "Invalid REFORMAT clause: no parentheses"},
    {"REFORMAT   ", "Invalid REFORMAT clause: no parentheses"},
    {"REFORMATTED(x) SELECT 1", "Invalid REFORMAT clause: no parentheses"},
    {"REFORMAT(col 1 (max=bold", "Unbalanced parentheses in REFORMAT() clause."},
    {"REFORMAT(precision=2 SELECT 1", "Unbalanced parentheses in REFORMAT() clause."},
    {"REFORMAT((escape) SELECT 1", "Unbalanced parentheses in REFORMAT() clause."},
    {"REFORMAT(precision=2.5)", "Invalid cell-level precision format: precision=2.5"},
    {"REFORMAT(precision=2x)", "Invalid cell-level precision format: precision=2x"},
    {"REFORMAT(precision=( 2 ))", "Invalid cell-level precision format: precision= 2 "},
    {"REFORMAT(precision=-)", "Invalid cell-level precision format: precision=-"},
    {"REFORMAT(precision=99999999999)",
     "Invalid cell-level precision format: precision=99999999999"},
    {"REFORMAT(precision width=3)", "Invalid cell-level precision format: precision=width=3"},
    {"REFORMAT(width=wide)", "Invalid cell-level width format: width=wide"},
    {"REFORMAT(digits=two)", "Invalid cell-level digits format: digits=two"},
    {"REFORMAT(round=up)", "Invalid cell-level round format: round=up"},
    {"REFORMAT(min=red)", "Invalid formatting for row/column key min: red"},
    {"REFORMAT(maximum=Bold)", "Invalid formatting for row/column key maximum: Bold"},
    {"REFORMAT(col 1 (bold))", "Invalid cell-level key: bold"},
    {"REFORMAT(Precision=2)", "Invalid cell-level key: Precision"},
    {"REFORMAT(escape=yes)", "Invalid cell-level key: "},
    {"REFORMAT(, precision=2)", "Invalid cell-level key: "},
    {"REFORMAT(col 1 (escape, width=2))", "Invalid cell-level key: "},
    {"REFORMAT(col 3-1 = escape)", "Invalid negative range in numbers 3-1 "},
    {"REFORMAT(col 1 2 = escape)", "Invalid character in number of range 1 2 "},
    {"REFORMAT(col 1 precision=2)", "Invalid character in number of range 1 precision"},
    {"REFORMAT(col -2 = escape)", "Error parsing number in range -2 "},
    {"REFORMAT(col 1- = escape)", "Error parsing number in range 1- "},
    {"REFORMAT(precision=100001)", "Invalid cell-level precision format: precision=100001"},
    {"REFORMAT(precision=-100001)", "Invalid cell-level precision format: precision=-100001"},
    {"REFORMAT(precision=2147483647)",
     "Invalid cell-level precision format: precision=2147483647"},
    {"REFORMAT(width=100001)", "Invalid cell-level width format: width=100001"},
    {"REFORMAT(width=-2147483648)", "Invalid cell-level width format: width=-2147483648"},
    {"REFORMAT(round=100001)", "Invalid cell-level round format: round=100001"},
    {"REFORMAT(round=-100001)", "Invalid cell-level round format: round=-100001"},
    {"REFORMAT(col 1 (precision=2147483647))",
     "Invalid cell-level precision format: precision=2147483647"},
};

TEST(ReformatClause, RefusesBadClausesAndKeepsText) {
  for (const ErrorCase& c : kErrors) {
    SCOPED_TRACE(c.text);
    TableFormat format;
    std::string text = c.text;
    try {
      format.parse_clause(text);
      // Reached when nothing was thrown. It records a failure without leaving the loop, so the
      // remaining rows are still tried.
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      // The std::string matters: EXPECT_EQ on two char pointers would compare addresses, not
      // characters.
      EXPECT_EQ(c.message, std::string(e.what()));
    }
    // Even a clause that fails late, after several good keys, must leave the caller's text whole.
    EXPECT_EQ(c.text, text);
  }
}

// numbers is the list written out one by one, ascending and without repeats: "2-4,3" stands for
// {2, 3, 4}.
struct RangeCase {
  const char* text;
  std::vector<unsigned> numbers;
};

// Expands the ranges to single numbers, so these cases do not depend on how the list was cut into
// ranges; the next test does.
TEST(ReformatNumberRange, ReadsListsAndRanges) {
  const RangeCase cases[] = {
      {"", {}},
      {"   ", {}},
      {"7", {7}},
      {" 3 , 1 ", {1, 3}},
      {"2-4,3", {2, 3, 4}},
      {"5 - 5", {5}},
      {"\t0\t-\t1\t", {0, 1}},
      {"1,", {1}},
      {"1,  ", {1}},  // blanks alone end the list
      {"007", {7}},
  };
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<unsigned> got;
    for (const NumberRange& range : parse_number_range(c.text)) {
      // Needs range.last below the largest unsigned value, because n <= last would still hold
      // after n wraps to 0. Ranges that reach that value belong in the next test, which compares
      // bounds without expanding them.
      for (unsigned n = range.first; n <= range.last; ++n) got.push_back(n);
    }
    EXPECT_EQ(c.numbers, got);
  }
}

// Overlapping and adjacent pieces must join: in "9,3-5,1,6" the 6 directly follows 5 and gives
// 3-6, while 1 and 9 stay alone. An oversized number counts as 4294967295 and falls together with
// the one already listed.
TEST(ReformatNumberRange, KeepsListsAsJoinedRanges) {
  const struct {
    const char* text;
    const char* ranges;
  } cases[] = {
      {"0-4294967295", "0-4294967295"},
      {"0-999999,0-999999,1000000", "0-1000000"},
      {"9,3-5,1,6", "1-1 3-6 9-9"},
      {"4294967295,0,99999999999", "0-0 4294967295-4294967295"},
      {"10-20,15-30,31", "10-31"},
  };
  for (const auto& c : cases) {
    std::string got;
    for (const NumberRange& range : parse_number_range(c.text)) {
      if (!got.empty()) got += " ";
      // Single numbers are written with both ends as well, such as 9-9, so first and last are each
      // checked.
      got += std::to_string(range.first) + "-" + std::to_string(range.last);
    }
    EXPECT_EQ(c.ranges, got) << c.text;
  }
}

// The message quotes the whole list, not just the bad piece. The falling range in "4-2x" is
// reported ahead of the stray x, which fixes the order of the two checks.
TEST(ReformatNumberRange, ErrorsNameTheWholeText) {
  const ErrorCase cases[] = {
      {",1", "Error parsing number in range ,1"},
      {"1, ,2", "Error parsing number in range 1, ,2"},
      {"1,,2", "Error parsing number in range 1,,2"},
      {"1-,2", "Error parsing number in range 1-,2"},
      {"1-x", "Invalid character in number of range 1-x"},
      {"x", "Invalid character in number of range x"},
      {"1-2-3", "Invalid character in number of range 1-2-3"},
      {"4-2x", "Invalid negative range in numbers 4-2x"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      parse_number_range(c.text);
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(c.message, std::string(e.what()));
    }
  }
}

// The scanners move the cursor they are given, so its resting place is checked along with the
// result. Assigning to text invalidates iterators into it, which is why each block sets cursor
// again from the new text.
TEST(ReformatScanners, StopWhereTheGrammarSays) {
  std::string text = "  ab1_c";
  Cursor cursor = text.cbegin();
  // The old text shows whether a call wrote to word or left it alone.
  std::string word = "old";
  ASSERT_TRUE(read_word(cursor, text.cend(), word));
  EXPECT_EQ("ab1", word);
  EXPECT_EQ('_', *cursor);
  // On a character that cannot belong to a word the call still returns true, with an empty word
  // and the cursor unmoved. A loop that relies on the result alone would not advance.
  ASSERT_TRUE(read_word(cursor, text.cend(), word));
  EXPECT_EQ("", word);
  EXPECT_EQ('_', *cursor);

  text = "   ";
  cursor = text.cbegin();
  word = "old";
  // False means that only blanks were left, and word keeps its old text.
  EXPECT_FALSE(read_word(cursor, text.cend(), word));
  EXPECT_EQ("old", word);

  text = " 1 , 2 (x)";
  cursor = text.cbegin();
  // Blanks in front are dropped but those before the parenthesis are kept as part of the key.
  EXPECT_EQ("1 , 2 ", read_key(cursor, text.cend()));
  EXPECT_EQ('(', *cursor);
  // A parenthesised value loses its outer pair, and the cursor ends just behind the closing one.
  EXPECT_EQ("x", read_value(cursor, text.cend()));
  EXPECT_TRUE(cursor == text.cend());

  text = "= a=b,)c d";
  cursor = text.cbegin();
  // A bare value runs to the next blank, so further equals signs, commas and even a closing
  // parenthesis belong to it.
  EXPECT_EQ("a=b,)c", read_value(cursor, text.cend()));
  EXPECT_EQ(" d", std::string(cursor, text.cend()));

  text = "=(a (b) c) rest";
  cursor = text.cbegin();
  // Nesting is counted: the first ")" closes (b), and the value goes on to the matching one.
  EXPECT_EQ("a (b) c", read_value(cursor, text.cend()));
  EXPECT_EQ(" rest", std::string(cursor, text.cend()));

  text = "  x";
  cursor = text.cbegin();
  std::string value = "old";
  // Without "=" there is no value, so the old text stays. The blanks are consumed all the same.
  EXPECT_FALSE(read_optional_value(cursor, text.cend(), value));
  EXPECT_EQ("old", value);
  EXPECT_EQ('x', *cursor);

  text = " =  ";
  cursor = text.cbegin();
  // An "=" with nothing but blanks behind it does give a value, the empty one, which replaces the
  // old text.
  EXPECT_TRUE(read_optional_value(cursor, text.cend(), value));
  EXPECT_EQ("", value);
}

// Lays other over target. The code, extreme value and text of one highlight side move together, so
// here the min side is replaced as a whole and the max side is kept as a whole.
TEST(ReformatMerge, CarriesHighlightPartsWhole) {
  RowColumnFormat target;
  target.min_highlight = HIGHLIGHT_BOLD;
  target.min_value = 1;
  target.min_text = "1";
  target.max_highlight = HIGHLIGHT_EMPH;
  target.max_value = 9;
  target.max_text = "9";
  target.escape = true;
  target.prefix = "p";
  target.round_mode = ROUND_DIGITS;
  target.round_digits = 2;

  RowColumnFormat other;
  other.min_highlight = HIGHLIGHT_NONE;  // switches the min part off, extremes too
  other.round_mode = ROUND_FLOOR;
  other.round_digits = -1;
  other.precision = 0;
  target.merge(other);

  EXPECT_EQ(HIGHLIGHT_NONE, target.min_highlight);
  EXPECT_EQ(other.min_value, target.min_value);
  EXPECT_EQ("", target.min_text);
  EXPECT_EQ(HIGHLIGHT_EMPH, target.max_highlight);  // unset in other: kept
  EXPECT_EQ("9", target.max_text);
  // An escape that is off and an empty prefix count as not set in other, so merging cannot clear
  // either of them.
  EXPECT_TRUE(target.escape);
  EXPECT_EQ("p", target.prefix);
  EXPECT_EQ(ROUND_FLOOR, target.round_mode);
  EXPECT_EQ(-1, target.round_digits);  // travels with the mode
  EXPECT_EQ(0, target.precision);      // zero counts as set
}

// Unset and none both count as no highlight, and one visible side is enough.
TEST(ReformatMerge, HasHighlightOnlyForVisibleCodes) {
  RowColumnFormat f;
  EXPECT_FALSE(f.has_highlight());
  f.min_highlight = HIGHLIGHT_NONE;
  EXPECT_FALSE(f.has_highlight());
  f.max_highlight = HIGHLIGHT_EMPH;
  EXPECT_TRUE(f.has_highlight());
}

}  // namespace
