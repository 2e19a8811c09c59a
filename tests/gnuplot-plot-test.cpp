#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "connection.h"
#include "gnuplot-fake-database.h"
#include "gnuplot-processor.h"
#include "line-buffer.h"

namespace {

class GnuplotPlotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = global_connection;
    global_connection = &db;
    processor.lines = &buffer;
    processor.data_file = "fig-data.txt";
    // Collects the data file's text in memory, where data() can read it; data_file supplies the
    // name that the script's entries quote.
    processor.data_stream.reset(new std::ostringstream);
    processor.data_index = 0;
  }
  void TearDown() override { global_connection = saved; }

  std::string data() const {
    // The cast relies on SetUp having stored an ostringstream; a test that puts another kind of
    // stream there must not call data().
    return static_cast<std::ostringstream&>(*processor.data_stream).str();
  }
  // A document whose line 0 is the directive; handlers write from line 1.
  void document(const std::vector<std::string>& rest) {
    buffer.lines = {"# directive"};
    buffer.lines.insert(buffer.lines.end(), rest.begin(), rest.end());
  }
  // Needs at least one line in the buffer, which document() provides with the directive.
  std::vector<std::string> after_directive() const {
    return std::vector<std::string>(buffer.lines.begin() + 1, buffer.lines.end());
  }

  FakeDatabase db;
  SqlDatabase* saved = nullptr;
  LineBuffer buffer;
  GnuplotProcessor processor;
};

// Every directive's part of the data file opens with this line of 80 signs.
const std::string kRule(80, '#');

// NULL and empty text both leave their field empty but keep the tab, so {NULL, 3} becomes "\t3".
// The two empty lines at the end are what gnuplot takes as the end of a data set, so that index
// can count them. With an indentation of 2 the entry line starts after 2 + 4 blanks, and the text
// that followed the directive moves down.
TEST_F(GnuplotPlotTest, PlotWritesEveryColumnTabSeparatedAndInsertsCommand) {
  db.results["SELECT a, b FROM t"] = {{"a", "b"}, {{"1", "2"}, {std::nullopt, "3"}, {"4", ""}}};
  document({"set grid"});
  processor.process_plot(1, 2, "SELECT a, b FROM t");

  EXPECT_EQ(data(), kRule + "\n# PLOT SELECT a, b FROM t\n#\n1\t2\n\t3\n4\t\n\n\n");
  EXPECT_EQ(processor.data_index, 1);
  EXPECT_EQ(after_directive(), (std::vector<std::string>{
                                   "  plot \\",
                                   "      'fig-data.txt' index 0 with linespoints",
                                   "set grid"}));
}

// Starts at 3, as if three blocks had been written before; the entry must name that number and not
// 0.
TEST_F(GnuplotPlotTest, PlotWithoutRowsStillGetsAnEntry) {
  db.results["SELECT 1 WHERE 0"] = {{"x"}, {}};
  document({});
  processor.data_index = 3;
  processor.process_plot(1, 0, "SELECT 1 WHERE 0");

  EXPECT_EQ(data(), kRule + "\n# PLOT SELECT 1 WHERE 0\n#\n\n\n");
  EXPECT_EQ(after_directive(), (std::vector<std::string>{
                                   "plot \\", "    'fig-data.txt' index 3 with linespoints"}));
}

// No result is registered for this statement, so the query throws. Nothing may have been written
// by then: neither the header in the data file nor a change to the old command.
TEST_F(GnuplotPlotTest, FailingStatementWritesNothing) {
  document({"plot \\", "    'old.txt' index 7 with lines"});
  std::vector<std::string> before = buffer.lines;
  EXPECT_THROW(processor.process_plot(1, 0, "SELECT nonsense"), std::runtime_error);
  EXPECT_EQ(data(), "");
  EXPECT_EQ(processor.data_index, 0);
  EXPECT_EQ(buffer.lines, before);
}

// With fail_at_row 1, row 0 is already in the stream when the second step throws, so the block
// lacks its two closing empty lines. The old command survives because it is rewritten after the
// rows, not before.
TEST_F(GnuplotPlotTest, FailureWhileSteppingKeepsPartialBlockAndLeavesCommand) {
  FakeResult result{{"x", "y"}, {{"1", "2"}, {"3", "4"}}};
  result.fail_at_row = 1;
  db.results["SELECT x, y FROM t"] = result;
  document({"plot \\", "    'old.txt' index 7 with lines"});
  std::vector<std::string> before = buffer.lines;
  EXPECT_THROW(processor.process_plot(1, 0, "SELECT x, y FROM t"), std::runtime_error);
  EXPECT_EQ(data(), kRule + "\n# PLOT SELECT x, y FROM t\n#\n1\t2\n");
  EXPECT_EQ(buffer.lines, before);
}

TEST_F(GnuplotPlotTest, DataSetsAreNumberedAcrossDirectives) {
  db.results["P"] = {{"x", "y"}, {{"1", "2"}}};
  db.results["SELECT g, x, y FROM t"] = {
      {"g", "x", "y"}, {{"a", "1", "1"}, {"b", "1", "1"}, {"b", "2", "2"}, {"c", "1", "1"}}};
  buffer.lines = {"# one", "# two", "# three", "# four"};
  // Each handler writes after its own directive; the later directives move
  // down by the lines inserted before them.
  processor.process_plot(1, 0, "P");
  processor.process_plot(4, 0, "P");
  processor.process_multiplot(7, 0, "MULTIPLOT(g) SELECT MULTIPLOT, x, y FROM t");
  processor.process_plot(13, 0, "P");

  // Counts blocks, not directives: 1 + 1 + 3 + 1.
  EXPECT_EQ(processor.data_index, 6);
  EXPECT_EQ(buffer.lines, (std::vector<std::string>{
                              "# one",
                              "plot \\",
                              "    'fig-data.txt' index 0 with linespoints",
                              "# two",
                              "plot \\",
                              "    'fig-data.txt' index 1 with linespoints",
                              "# three",
                              "plot \\",
                              "    'fig-data.txt' index 2 title \"g=a\" with linespoints, \\",
                              "    'fig-data.txt' index 3 title \"g=b\" with linespoints, \\",
                              "    'fig-data.txt' index 4 title \"g=c\" with linespoints",
                              "# four",
                              "plot \\",
                              "    'fig-data.txt' index 5 with linespoints"}));
}

// The group column is named in the comment line above each block and left out of the row lines,
// which hold x and y. Starting from index 2, the two groups take 2 and 3 and leave data_index at
// 4.
TEST_F(GnuplotPlotTest, MultiplotBlockHasGroupLinesAndSeparators) {
  db.results["SELECT algo, n AS x, t AS y FROM runs ORDER BY algo, n"] = {
      {"algo", "x", "y"}, {{"quick", "1", "5"}, {"quick", "2", "6"}, {"heap", "1", "7"}}};
  document({});
  processor.data_index = 2;
  const std::string directive =
      "MULTIPLOT(algo) SELECT MULTIPLOT, n AS x, t AS y FROM runs ORDER BY MULTIPLOT, n";
  processor.process_multiplot(1, 0, directive);

  EXPECT_EQ(data(), kRule + "\n# " + directive +
                        "\n#\n"
                        "# index 2 algo=quick\n1\t5\n2\t6\n\n\n"
                        "# index 3 algo=heap\n1\t7\n\n\n");
  EXPECT_EQ(processor.data_index, 4);
  EXPECT_EQ(after_directive(),
            (std::vector<std::string>{
                "plot \\", "    'fig-data.txt' index 2 title \"algo=quick\" with linespoints, \\",
                "    'fig-data.txt' index 3 title \"algo=heap\" with linespoints"}));
}

// A group ends when a value differs from the row before, and earlier groups are not looked up
// again: the last row's a=1,b=1 opens a third block. A query must therefore sort by its group
// columns to get one block per value. The blank after the comma in the list is not part of the
// column name.
TEST_F(GnuplotPlotTest, MultiplotGroupsAreRunsOfEqualValues) {
  db.results["SELECT a, b, x, y FROM t"] = {
      {"a", "b", "x", "y"},
      {{"1", "1", "0", "0"}, {"1", "1", "1", "1"}, {"1", "2", "0", "0"}, {"1", "1", "2", "2"}}};
  document({});
  processor.process_multiplot(1, 0, "MULTIPLOT(a, b) SELECT a, b, x, y FROM t");
  EXPECT_EQ(after_directive(),
            (std::vector<std::string>{
                "plot \\", "    'fig-data.txt' index 0 title \"a=1,b=1\" with linespoints, \\",
                "    'fig-data.txt' index 1 title \"a=1,b=2\" with linespoints, \\",
                "    'fig-data.txt' index 2 title \"a=1,b=1\" with linespoints"}));
}

// A NULL group value gives "g=" with nothing after it, and the NULL y leaves an empty field behind
// its tab.
TEST_F(GnuplotPlotTest, MultiplotNullGroupValueReadsAsEmpty) {
  db.results["Q"] = {{"g", "x", "y"}, {{std::nullopt, "1", std::nullopt}}};
  document({});
  processor.process_multiplot(1, 0, "MULTIPLOT(g) Q");
  EXPECT_EQ(data(), kRule + "\n# MULTIPLOT(g) Q\n#\n# index 0 g=\n1\t\n\n\n");
}

// Error columns count in pairs: xmin with xmax, ymin with ymax. A lone one is ignored, so xmin,
// xmax and ymin together still give xerrorbars. Each error value equals its column's name, which
// makes the written order visible: xmin, xmax, ymin, ymax, whatever their order in the result.
TEST_F(GnuplotPlotTest, MultiplotErrorColumnsChooseStyleAndFields) {
  struct Case {
    std::vector<std::string> extra;  // error columns besides g, x, y
    std::string style;
    std::string row;  // the one row line; error values are their column names
  } cases[] = {
      {{}, "linespoints", "1\t2"},
      {{"xmin", "xmax", "ymin"}, "xerrorbars", "1\t2\txmin\txmax"},
      {{"ymax", "ymin"}, "yerrorbars", "1\t2\tymin\tymax"},
      {{"ymax", "xmax", "ymin", "xmin"}, "xyerrorbars", "1\t2\txmin\txmax\tymin\tymax"},
      {{"xmax", "ymin"}, "linespoints", "1\t2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style + " " + std::to_string(c.extra.size()));
    SetUp();
    FakeResult result{{"g", "x", "y"}, {{"a", "1", "2"}}};
    for (const std::string& column : c.extra) {
      result.columns.push_back(column);
      result.rows[0].push_back(column);
    }
    db.results["Q"] = result;
    document({});
    processor.process_multiplot(1, 0, "MULTIPLOT(g) Q");
    EXPECT_EQ(data(), kRule + "\n# MULTIPLOT(g) Q\n#\n# index 0 g=a\n" + c.row + "\n\n\n");
    EXPECT_EQ(buffer[2], "    'fig-data.txt' index 0 title \"g=a\" with " + c.style);
  }
}

// The replacement is plain text substitution that does not look at SQL quoting, so the literal
// 'MULTIPLOT' changes too. The list goes in as it stands between the parentheses.
TEST_F(GnuplotPlotTest, MultiplotReplacesEveryOccurrenceOfItsKeywordInTheQuery) {
  db.results["SELECT a,b, x, y FROM t WHERE s = 'a,b' ORDER BY a,b"] = {{"a", "b", "x", "y"}, {}};
  document({});
  processor.process_multiplot(
      1, 0, "MULTIPLOT(a,b) SELECT MULTIPLOT, x, y FROM t WHERE s = 'MULTIPLOT' ORDER BY MULTIPLOT");
  EXPECT_EQ(db.statements.back(), "SELECT a,b, x, y FROM t WHERE s = 'a,b' ORDER BY a,b");
}

// An empty name is dropped at the end of the list only; the failure cases below show that one at
// the start is looked up as a column named '' and refused.
TEST_F(GnuplotPlotTest, MultiplotTrailingCommaGivesNoEmptyGroup) {
  db.results["SELECT a, x, y"] = {{"a", "x", "y"}, {{"1", "2", "3"}}};
  document({});
  processor.process_multiplot(1, 0, "MULTIPLOT(a,) SELECT a, x, y");
  EXPECT_EQ(buffer[2], "    'fig-data.txt' index 0 title \"a=1\" with linespoints");
}

// The directive's form is checked first: no blank before the parenthesis, one after it, a list and
// a query. Then come x, y and the group columns in list order, so MULTIPLOT(b) NOX complains about
// x although b is missing as well. Each of these checks must come before the header is written, or
// the stream would not stay empty.
TEST_F(GnuplotPlotTest, MultiplotFailuresWriteNothing) {
  db.results["Q"] = {{"a", "x", "y"}, {{"1", "2", "3"}}};
  db.results["NOX"] = {{"a", "y"}, {{"1", "2"}}};
  db.results["NOY"] = {{"a", "x"}, {{"1", "2"}}};
  struct Case {
    std::string directive, message;
  } cases[] = {
      {"MULTIPLOT (a) Q", "MULTIPLOT() requires group column list."},
      {"MULTIPLOT() Q", "MULTIPLOT() requires group column list."},
      {"MULTIPLOT(a)Q", "MULTIPLOT() requires group column list."},
      {"MULTIPLOT(a)", "MULTIPLOT() requires group column list."},
      {"MULTIPLOT(a) NOX", "MULTIPLOT failed: result contains no 'x' column."},
      {"MULTIPLOT(b) NOY", "MULTIPLOT failed: result contains no 'y' column."},
      {"MULTIPLOT(b) NOX", "MULTIPLOT failed: result contains no 'x' column."},
      {"MULTIPLOT(a,b,c) Q",
       "MULTIPLOT failed: result contains no 'b' column, which is a MULTIPLOT group field."},
      {"MULTIPLOT(,a) Q",
       "MULTIPLOT failed: result contains no '' column, which is a MULTIPLOT group field."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.directive);
    document({"plot \\", "    'old.txt' index 7 with lines"});
    std::vector<std::string> before = buffer.lines;
    try {
      processor.process_multiplot(1, 0, c.directive);
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(error.what(), c.message);
    }
    EXPECT_EQ(data(), "");
    EXPECT_EQ(processor.data_index, 0);
    EXPECT_EQ(buffer.lines, before);
  }
}

// The data file gets a placeholder line instead of rows and the block still uses up an index, but
// the script gets no entry for it. An old command is removed with all its continued lines; where
// there is none, the script stays as it is.
TEST_F(GnuplotPlotTest, MultiplotWithoutRowsRemovesTheOldCommand) {
  db.results["Q"] = {{"g", "x", "y"}, {}};
  document({"plot [0:1] \\", "    'old.txt' index 0 with lines, \\",
            "    'old.txt' index 1 with lines", "set grid"});
  processor.process_multiplot(1, 0, "MULTIPLOT(g) Q");
  EXPECT_EQ(data(), kRule + "\n# MULTIPLOT(g) Q\n#\n- # (no data rows)\n\n\n");
  EXPECT_EQ(processor.data_index, 1);
  EXPECT_EQ(after_directive(), (std::vector<std::string>{"set grid"}));

  document({"set grid"});
  processor.process_multiplot(1, 0, "MULTIPLOT(g) Q");
  EXPECT_EQ(after_directive(), (std::vector<std::string>{"set grid"}));
  EXPECT_EQ(processor.data_index, 2);
}

// The rewrite of an existing command (or the insertion of a new one) for a
// given number of blocks; block i is data set 10 + i, titled "t<i>" when
// titled is set, with the style "points".
struct RewriteCase {
  // Also becomes part of the test's name, so it must be unique and made of letters and digits.
  const char* name;
  std::vector<std::string> old_lines;
  int blocks;
  bool titled;
  std::vector<std::string> expected;
};

// Shown in test names and failure messages instead of the case's bytes.
void PrintTo(const RewriteCase& c, std::ostream* out) { *out << c.name; }

// Takes the fixture for document() and after_directive(); these cases register no query results.
class GnuplotRewriteTest : public GnuplotPlotTest,
                           public ::testing::WithParamInterface<RewriteCase> {};

TEST_P(GnuplotRewriteTest, RewritesCommand) {
  const RewriteCase& c = GetParam();
  std::vector<PlotBlock> blocks;
  for (int i = 0; i < c.blocks; ++i) {
    // Numbers from 10 up differ from every index in the old lines, so an entry that was not
    // renumbered shows. An empty title means that no title is written.
    blocks.push_back(PlotBlock{10 + i, c.titled ? "t" + std::to_string(i) : "", "points"});
  }
  document(c.old_lines);
  processor.update_plot_command(1, 0, blocks, "PLOT");
  EXPECT_EQ(after_directive(), c.expected);
}

// New entry i takes over the options that stand after the index in old entry i, except a title
// followed by more text. Surplus old entries vanish, and blocks without an old entry use their own
// style: with three old entries and four blocks, 10 to 12 keep w l, w p and w d, and 13 gets "with
// points". Text between plot and the backslash, such as ranges, is dropped. The old command must
// start right below the directive and ends before the first line that is no entry, which then
// stays in the script. An entry needs a single-quoted file name and some text after its index.
const RewriteCase kRewriteCases[] = {
    {"KeepsOptionsAndDropsFirstLineText",
     {"plot [0:10] [0:*] \\", "    'old.txt' index 7 with lines lw 2", "set grid"},
     1,
     false,
     {"plot \\", "    'fig-data.txt' index 10 with lines lw 2", "set grid"}},
    {"ReplacesOldTitleKeepsUsing",
     {"  plot \\", "\t'a.txt' index 0 title \"old\" using 1:2 with lines, \\",
      "  'b.txt' index 1 with points"},
     2,
     true,
     {"plot \\", "    'fig-data.txt' index 10 title \"t0\" using 1:2 with lines, \\",
      "    'fig-data.txt' index 11 title \"t1\" with points"}},
    {"ThreeOldEntriesOneBlock",
     {"plot \\", "  'a' index 0 w l, \\", "  'a' index 1 w p, \\", "  'a' index 2 w d", "end"},
     1,
     false,
     {"plot \\", "    'fig-data.txt' index 10 w l", "end"}},
    {"ThreeOldEntriesFourBlocks",
     {"plot \\", "  'a' index 0 w l, \\", "  'a' index 1 w p, \\", "  'a' index 2 w d", "end"},
     4,
     false,
     {"plot \\", "    'fig-data.txt' index 10 w l, \\", "    'fig-data.txt' index 11 w p, \\",
      "    'fig-data.txt' index 12 w d, \\", "    'fig-data.txt' index 13 with points", "end"}},
    {"TitleAsLastElementStaysAmongOptions",
     {"plot \\", "  'a' index 0 title \"old\""},
     1,
     true,
     {"plot \\", "    'fig-data.txt' index 10 title \"t0\" title \"old\""}},
    {"DoubleQuotedFileEndsOldCommand",
     {"plot \\", "  'a' index 0 w l, \\", "  \"b\" index 1 w l"},
     2,
     false,
     {"plot \\", "    'fig-data.txt' index 10 w l, \\", "    'fig-data.txt' index 11 with points",
      "  \"b\" index 1 w l"}},
    {"NothingAfterIndexEndsOldCommand",
     {"plot \\", "  'a' index 0"},
     1,
     false,
     {"plot \\", "    'fig-data.txt' index 10 with points", "  'a' index 0"}},
    {"CommaBackslashWithoutBlankIsNoContinuation",
     {"plot \\", "  'a' index 0 w l,\\", "  'a' index 1 w p"},
     2,
     false,
     {"plot \\", "    'fig-data.txt' index 10 w l,\\, \\", "    'fig-data.txt' index 11 with points",
      "  'a' index 1 w p"}},
    {"UncontinuedPlotIsNotRecognised",
     {"plot 'a' index 0 w l"},
     1,
     false,
     {"plot \\", "    'fig-data.txt' index 10 with points", "plot 'a' index 0 w l"}},
    {"PlotNotDirectlyAfterDirectiveIsNotRecognised",
     {"", "plot \\", "  'a' index 0 w l"},
     1,
     false,
     {"plot \\", "    'fig-data.txt' index 10 with points", "", "plot \\", "  'a' index 0 w l"}},
    {"NoBlocksRemovesOldCommand",
     {"plot \\", "  'a' index 0 w l, \\", "  'a' index 1 w p", "end"},
     0,
     false,
     {"end"}},
    {"NoBlocksNoCommandInsertsNothing", {"end"}, 0, false, {"end"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, GnuplotRewriteTest, ::testing::ValuesIn(kRewriteCases),
                         [](const ::testing::TestParamInfo<RewriteCase>& info) {
                           // GoogleTest builds the test's name from this string and rejects
                           // blanks, punctuation and duplicates.
                           return std::string(info.param.name);
                         });

// The indentation comes from the argument, 3 blanks for plot and 3 + 4 for the entry, and replaces
// the old tabs. The old entry's "with lines" wins over the block's linespoints.
TEST_F(GnuplotPlotTest, RewriteIndentsEveryLineAndNamesDataFileWithDirectory) {
  processor.data_file = "plots/fig-data.txt";
  document({"\tplot \\", "\t  'x' index 0 with lines"});
  processor.update_plot_command(1, 3, {PlotBlock{0, "", "linespoints"}}, "PLOT");
  EXPECT_EQ(after_directive(),
            (std::vector<std::string>{"   plot \\", "       'plots/fig-data.txt' index 0 with lines"}));
}

// A quote becomes \042 and a line end \n, so the value stays inside its double-quoted title and on
// one line. The second call reads these lines back as the old command and must take the whole
// title for a title, although it contains semicolons and a # sign; otherwise parts of it would
// return as options.
TEST_F(GnuplotPlotTest, GroupValuesCannotAddCommandsAndRerunsStayStable) {
  db.results["Q"] = {{"g", "x", "y"}, {{"a\"; system(\"id\"); #", "1", "2"}, {"b\nreset", "1", "2"}}};
  document({});
  processor.process_multiplot(1, 0, "MULTIPLOT(g) Q");
  const std::vector<std::string> expected = {
      "plot \\",
      "    'fig-data.txt' index 0 title \"g=a\\042; system(\\042id\\042); #\" with linespoints, \\",
      "    'fig-data.txt' index 1 title \"g=b\\nreset\" with linespoints"};
  EXPECT_EQ(after_directive(), expected);
  processor.data_index = 0;
  processor.process_multiplot(1, 0, "MULTIPLOT(g) Q");
  EXPECT_EQ(after_directive(), expected);
}

// Gnuplot runs backquoted text inside double quotes but not inside single quotes. The title
// therefore writes a backquote as \140, while the file name keeps its backquotes and doubles its
// single quotes.
TEST_F(GnuplotPlotTest, BackquotesInTitlesAreEscapedAndQuotedFileNamesRecognisedOnRerun) {
  processor.data_file = "fig'`touch x`'-data.txt";
  db.results["Q"] = {{"g", "x", "y"}, {{"heap`touch pwned`", "1", "2"}, {"b", "1", "2"}}};
  document({"set grid"});
  const std::vector<std::string> expected = {
      "plot \\",
      "    'fig''`touch x`''-data.txt' index 0 title \"g=heap\\140touch pwned\\140\" with linespoints, \\",
      "    'fig''`touch x`''-data.txt' index 1 title \"g=b\" with linespoints",
      "set grid"};
  // The second run meets the first run's command. If a doubled quote were taken for the end of the
  // file name, the old entries would not be recognised and would remain below the new ones.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    processor.data_index = 0;
    processor.process_multiplot(1, 0, "MULTIPLOT(g) Q");
    EXPECT_EQ(after_directive(), expected);
  }
}

// Each line feed, carriage return, form feed and vertical tab becomes one blank, so three line
// feeds give three blanks; a tab inside a value stays. Left as they are, line feeds would break a
// row apart, and two empty lines in a row would start a new data set and shift the indexes after
// it.
TEST_F(GnuplotPlotTest, LineEndsInValuesBecomeBlanksInTheDataFile) {
  db.results["P"] = {{"a", "b"}, {{"1", "x\n\n\ny"}, {"2\r", "f\fv\vt\tu"}}};
  db.results["M"] = {{"g", "x", "y"}, {{"b\n\nreset\f", "1\n", "\v2"}}};
  document({});
  processor.process_plot(1, 0, "P");
  processor.process_multiplot(3, 0, "MULTIPLOT(g) M");
  EXPECT_EQ(data(), kRule + "\n# PLOT P\n#\n1\tx   y\n2 \tf v t\tu\n\n\n" + kRule +
                        "\n# MULTIPLOT(g) M\n#\n# index 1 g=b  reset \n1 \t 2\n\n\n");
  // The title in the script keeps the exact text.
  EXPECT_EQ(buffer[4], "    'fig-data.txt' index 1 title \"g=b\\n\\nreset\f\" with linespoints");
}

// On the second call the styles come from the old entries, not from the blocks. Putting data_index
// back to 0 imitates a new run; without it the entries would be numbered 2 and 3.
TEST_F(GnuplotPlotTest, RewriteIsStableOnRerun) {
  db.results["Q"] = {{"g", "x", "y"}, {{"a", "1", "2"}, {"b", "1", "2"}}};
  document({"set grid"});
  processor.process_multiplot(1, 0, "MULTIPLOT(g) Q");
  std::vector<std::string> first = buffer.lines;
  processor.data_index = 0;
  processor.process_multiplot(1, 0, "MULTIPLOT(g) Q");
  EXPECT_EQ(buffer.lines, first);
}

}  // namespace
