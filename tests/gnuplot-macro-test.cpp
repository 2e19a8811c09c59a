/*
 * Checks how the first row of a query result becomes gnuplot assignments of the form "name =
 * value". The first tests call macro_value and is_macro_value_line directly with tables of inputs
 * and expected results. The fixture tests then run process_macro on a LineBuffer, with
 * global_connection pointing at a fake database, and compare the whole buffer afterwards.
 */
#include "gnuplot-macro.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "connection.h"
#include "gnuplot-fake-database.h"
#include "gnuplot-processor.h"
#include "line-buffer.h"

namespace {

// A value stays bare only when the whole text is a decimal number, blanks in front allowed: " 7"
// is bare, "12 " is quoted. Other text gets single quotes with inner ones doubled; a line end or
// two single quotes in a row need double quotes.
TEST(GnuplotMacroTest, ValuesAreBareNumbersOrQuotedStrings) {
  struct Case {
    const char* text;
    const char* value;
  } cases[] = {
      {"", ""},           {"42", "42"},         {"-1.5e3", "-1.5e3"}, {".5", ".5"},
      {"5.", "5."},       {"+2E-7", "+2E-7"},   {" 7", " 7"},         {"-", "'-'"},
      {".", "'.'"},       {"1e", "'1e'"},       {"1e+", "'1e+'"},     {"abc", "'abc'"},
      {"1.5x", "'1.5x'"}, {"12 ", "'12 '"},     {"inf", "'inf'"},     {"0x1A", "'0x1A'"},
      {" ", "' '"},       {"1.2.3", "'1.2.3'"}, {"1,000", "'1,000'"}, {"it's", "'it''s'"},
      {"''", "\"''\""},    {"a\nb", "\"a\\nb\""},
      // Leading white space before a number: a line end must not be
      // written bare, other blanks may.
      {"\n12", "\"\\n12\""}, {"\r\n-3", "\"\\r\\n-3\""}, {"\t8", "\t8"},
  };
  for (const Case& c : cases) EXPECT_EQ(macro_value(c.text), c.value) << '"' << c.text << '"';
}

// gnuplot takes an integer literal that begins with 0 for octal ("010" is
// 8, "08" stops the script); any other number it reads as written.
TEST(GnuplotMacroTest, NumbersGnuplotReadsAsOctalAreQuoted) {
  // The leading zero matters only for integers: a point or an exponent keeps "08.5" and "0e5"
  // bare, and so does a lone zero as in "-0".
  struct Case {
    const char* text;
    const char* value;
  } cases[] = {
      {"010", "'010'"},   {"08", "'08'"},       {"-007", "'-007'"}, {"0010", "'0010'"},
      {"+010", "'+010'"}, {"00", "'00'"},       {" 010", "' 010'"}, {"00.5", "00.5"},
      {"08.5", "08.5"},   {"08.", "08."},       {"0e5", "0e5"},     {"00E1", "00E1"},
      {"1e5", "1e5"},     {"0", "0"},           {"-0", "-0"},       {"10", "10"},
      {"0.5", "0.5"},     {"-0.25", "-0.25"},   {"100", "100"},     {" 0", " 0"},
  };
  for (const Case& c : cases) EXPECT_EQ(macro_value(c.text), c.value) << '"' << c.text << '"';
}

TEST(GnuplotMacroTest, DoubleQuotedValuesRunNoCommand) {
  struct Case {
    // A std::string, since the last row holds a NUL and needs its explicit length of 4; a plain C
    // string would end after "1".
    std::string text;
    const char* value;
  } cases[] = {
      {"`touch pwned`", "'`touch pwned`'"},
      {"a\n`touch pwned`", "\"a\\n\\140touch pwned\\140\""},
      {"\n!touch pwned", "\"\\n!touch pwned\""},
      {std::string("1\0!x", 4), "\"1\\000!x\""},
  };
  for (const Case& c : cases) EXPECT_EQ(macro_value(c.text), c.value) << c.text;
}

// The blanks around "=" decide, and a name must precede them. "c = " has to count, because a NULL
// column writes just such a line.
TEST(GnuplotMacroTest, OldBlockTakesValueLinesOnly) {
  struct Case {
    const char* line;
    bool value;
  } cases[] = {
      {"a = 1", true},         {"  b = x y", true},          {"c = ", true},
      {"a=1", false},          {"set xrange [0:1]", false},  {"", false},
      {" = 1", false},         {"# note = old", false},      {"  ## SQL UPDATE t SET a = 1", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_macro_value_line(c.line), c.value) << c.line;
}

class GnuplotMacroHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = global_connection;
    global_connection = &db;
    processor.lines = &buffer;
  }
  // db dies with the fixture, so the global pointer must be put back first or it would dangle.
  void TearDown() override { global_connection = saved; }

  FakeDatabase db;
  SqlDatabase* saved = nullptr;
  LineBuffer buffer;
  GnuplotProcessor processor;
};

TEST_F(GnuplotMacroHandlerTest, ReplacesOldValueLinesWithFirstRow) {
  // The column names come first, then the rows; std::nullopt stands for SQL NULL. The row of nines
  // must leave no trace in the buffer.
  db.results["Q"] = {{"n", "w", "c", "z"}, {{"3", "2.5", "red", std::nullopt}, {"9", "9", "9", "9"}}};
  buffer.lines = {"# MACRO Q", "n = 1", "w = 1.5", "set grid"};
  processor.process_macro(1, 2, "Q");
  EXPECT_EQ(buffer.lines, (std::vector<std::string>{"# MACRO Q", "  n = 3", "  w = 2.5",
                                                    "  c = 'red'", "  z = ", "set grid"}));
}

TEST_F(GnuplotMacroHandlerTest, NoRowGivesEmptyValuesAndKeepsFollowingDirective) {
  db.results["Q"] = {{"a", "b"}, {}};
  // The last line contains " = " too, yet it is a directive and must survive the replacement.
  buffer.lines = {"# MACRO Q", "a = 1", "# SQL UPDATE t SET a = 1"};
  processor.process_macro(1, 0, "Q");
  EXPECT_EQ(buffer.lines,
            (std::vector<std::string>{"# MACRO Q", "a = ", "b = ", "# SQL UPDATE t SET a = 1"}));
}

TEST_F(GnuplotMacroHandlerTest, ColumnNamesThatAreNoVariablesAreRefused) {
  for (const char* name : {"!rm -rf x", "# SQL DROP TABLE t", "1st", "a b", "x=1", ""}) {
    SCOPED_TRACE(name);
    // The valid column comes first, so a name checked only while writing would already have
    // changed "ok = 0".
    db.results["Q"] = {{"ok", name}, {{"1", "2"}}};
    buffer.lines = {"# MACRO Q", "ok = 0"};
    try {
      processor.process_macro(1, 0, "Q");
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string("MACRO column name \"") + name + "\" is not a gnuplot variable name.",
                e.what());
    }
    EXPECT_EQ(buffer.lines, (std::vector<std::string>{"# MACRO Q", "ok = 0"}));
  }
  for (const char* name : {"_x", "runs", "chart_title2", "N"}) {
    EXPECT_TRUE(is_gnuplot_variable_name(name)) << name;
  }
}

}  // namespace
