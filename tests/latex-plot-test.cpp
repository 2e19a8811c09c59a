/*
 * Runs PLOT and MULTIPLOT directives of LaTeX documents against real tables and compares the
 * edited buffer, the log and the error text. PLOT turns a result into one coordinate list;
 * MULTIPLOT splits it into a series with a legend line per group. Calling run() with lines loads a
 * new document, while run() without lines processes the buffer as the last run left it. Many tests
 * use that second call to show that output is recognised and replaced, not inserted again.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "connection.h"
#include "latex-test-fixture.h"
#include "line-buffer.h"

namespace {

typedef std::vector<std::string> Lines;

class LatexPlotTest : public LatexTest {
 protected:
  // Each test starts with an empty r: algo and size serve as groups, x and y as coordinates, title
  // and ptitle as legend texts.
  void SetUp() override {
    LatexTest::SetUp();
    sql("CREATE TABLE r(algo TEXT, size INT, x NUMERIC, y NUMERIC, title TEXT, ptitle TEXT)");
  }
  // The text is one or more parenthesised rows in the column order of r, pasted into the statement
  // unchanged.
  void rows(const std::string& values) { sql("INSERT INTO r VALUES " + values); }
};

// A row becomes one point with its columns joined by commas, and numbers are cut to six
// significant digits: 3.14159265 gives 3.14159. NULL becomes an empty text, "(2,)", and a result
// without rows still writes an empty list. On replacing, the text before and after the list stays,
// such as "[red]" and "% keep".
TEST_F(LatexPlotTest, PlotFillsTheCoordinatesOfTheFollowingLine) {
  struct Case {
    std::string query;
    Lines after;  // the lines after the directive, before and after the run
    Lines expected;
    std::string edit;
  };
  const Case cases[] = {
      {"SELECT 1, 2, 3", {}, {"\\addplot coordinates { (1,2,3) };"}, "Inserting PLOT at line 1"},
      {"SELECT 1 WHERE 0", {}, {"\\addplot coordinates { };"}, "Inserting PLOT at line 1"},
      {"SELECT 1, 3.14159265 UNION ALL SELECT 2, NULL",
       {"  \\addplot[red] coordinates {(0,0)} ; % keep"},
       {"\\addplot[red] coordinates { (1,3.14159) (2,) } ; % keep"},
       "Replace lines [1,2) with PLOT"},
      // The empty coordinate list of an earlier run is found again.
      {"SELECT 1, 2", {"\\addplot coordinates { };"}, {"\\addplot coordinates { (1,2) };"},
       "Replace lines [1,2) with PLOT"},
      // Empty braces and an empty line in between are not recognised.
      {"SELECT 1, 2",
       {"\\addplot coordinates {};"},
       {"\\addplot coordinates { (1,2) };", "\\addplot coordinates {};"},
       "Inserting PLOT at line 1"},
      {"SELECT 1, 2",
       {"", "\\addplot coordinates {(0,0)};"},
       {"\\addplot coordinates { (1,2) };", "", "\\addplot coordinates {(0,0)};"},
       "Inserting PLOT at line 1"},
  };
  for (const Case& c : cases) {
    Lines document = {"% PLOT " + c.query};
    document.insert(document.end(), c.after.begin(), c.after.end());
    const std::string log = run(document);
    ASSERT_EQ(error, "") << c.query;
    Lines expected = {"% PLOT " + c.query};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(buffer.lines, expected) << c.query;
    // The echo counts lines from 1, the edit message from 0, so the line after the directive is 1
    // there.
    EXPECT_EQ(log, "1 % PLOT " + c.query + "\n" + c.edit + "\n");
    // A rerun recognises its own output.
    run();
    EXPECT_EQ(buffer.lines, expected) << c.query;
  }
}

TEST_F(LatexPlotTest, PlotLinesTakeTheDirectiveIndentation) {
  // Each leading tab of the directive becomes one space, and the old line's own four spaces are
  // dropped.
  run({"\t\t% PLOT SELECT 1, 2", "    \\addplot+[mark=*] coordinates {(0,0)};"});
  EXPECT_EQ(buffer.lines[1], "  \\addplot+[mark=*] coordinates { (1,2) };");
}

// MULTIPLOT inside the query stands for the group list without its mark, so "algo, size|ptitle "
// sorts by algo, size, x. The mark picks the legend text: title is escaped for TeX and gives x\_1,
// ptitle is written raw as x_1. Without a mark the legend is built from the group names and
// values.
TEST_F(LatexPlotTest, MultiplotSplitsRowsIntoSeriesWithLegends) {
  rows("('a',1,1,2,'x_1','x_1'), ('a',1,2,3,'x_1','x_1'), ('b',2,1,5,'b','b')");
  struct Case {
    std::string groups;
    Lines expected;
  };
  const Case cases[] = {
      {"algo",
       {"\\addplot coordinates { (1,2) (2,3) };", "\\addlegendentry{algo=a};",
        "\\addplot coordinates { (1,5) };", "\\addlegendentry{algo=b};"}},
      {"algo, size",
       {"\\addplot coordinates { (1,2) (2,3) };", "\\addlegendentry{algo=a,size=1};",
        "\\addplot coordinates { (1,5) };", "\\addlegendentry{algo=b,size=2};"}},
      {"algo|title",
       {"\\addplot coordinates { (1,2) (2,3) };", "\\addlegendentry{x\\_1};",
        "\\addplot coordinates { (1,5) };", "\\addlegendentry{b};"}},
      {"algo, size|ptitle ",
       {"\\addplot coordinates { (1,2) (2,3) };", "\\addlegendentry{x_1};",
        "\\addplot coordinates { (1,5) };", "\\addlegendentry{b};"}},
  };
  for (const Case& c : cases) {
    const std::string directive = "% MULTIPLOT(" + c.groups +
                                  ") SELECT MULTIPLOT, x, y, title, ptitle FROM r "
                                  "ORDER BY MULTIPLOT, x";
    run({directive});
    ASSERT_EQ(error, "") << c.groups;
    Lines expected = {directive};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(buffer.lines, expected) << c.groups;
    run();
    EXPECT_EQ(buffer.lines, expected) << c.groups;
  }
}

TEST_F(LatexPlotTest, MultiplotEscapesGroupNamesAndValues) {
  rows("('x_1 & {2}',1,1,2,NULL,NULL)");
  run({"% MULTIPLOT(algo) SELECT algo AS \"a#b\", MULTIPLOT, x, y FROM r"});
  EXPECT_EQ(buffer.lines[2], "\\addlegendentry{algo=x\\_1 \\& \\{2\\}};");
}

// A series ends where the group value differs from the row before. Ordered by x the groups come as
// a, b, a and make three series, two of them named algo=a, so a query must sort by its groups to
// get one series for each.
TEST_F(LatexPlotTest, ReturningGroupValueStartsAFurtherSeries) {
  rows("('a',1,1,1,'',''), ('b',1,2,2,'',''), ('a',1,3,3.14159265,'','')");
  run({"% MULTIPLOT(algo) SELECT MULTIPLOT, x, y FROM r ORDER BY x"});
  EXPECT_EQ(buffer.lines,
            (Lines{"% MULTIPLOT(algo) SELECT MULTIPLOT, x, y FROM r ORDER BY x",
                   "\\addplot coordinates { (1,1) };", "\\addlegendentry{algo=a};",
                   "\\addplot coordinates { (2,2) };", "\\addlegendentry{algo=b};",
                   "\\addplot coordinates { (3,3.14159) };", "\\addlegendentry{algo=a};"}));
}

TEST_F(LatexPlotTest, MultiplotRefreshesRemovesAndAddsPlotLines) {
  const std::string directive =
      "  % MULTIPLOT(algo) SELECT MULTIPLOT, x, y FROM r ORDER BY MULTIPLOT, x";
  rows("('a',1,1,2,'',''), ('b',1,1,3,'',''), ('c',1,1,4,'','')");
  // Two old plot lines, one without its legend line: both keep their
  // options, the missing legend is added, the third series is appended.
  run({directive, "\\addplot[red] coordinates {(0,0)}; % r", "\\addplot[blue] coordinates {(0,0)};",
       "\\addlegendentry{old}; % l", "\\end{axis}"});
  ASSERT_EQ(error, "");
  EXPECT_EQ(buffer.lines,
            (Lines{directive, "  \\addplot[red] coordinates { (1,2) }; % r",
                   "  \\addlegendentry{algo=a};", "  \\addplot[blue] coordinates { (1,3) };",
                   "  \\addlegendentry{algo=b}; % l", "  \\addplot coordinates { (1,4) };",
                   "  \\addlegendentry{algo=c};", "\\end{axis}"}));

  // One series left: the surplus plot lines go with their legend lines.
  sql("DELETE FROM r WHERE algo <> 'b'");
  const std::string log = run();
  // Options belong to the position, not to the group: the first line keeps [red] and "% r" though
  // it now shows b. The three pairs at 1 to 6 shrink to one, and the tail "% l" goes with its
  // line.
  EXPECT_EQ(buffer.lines, (Lines{directive, "  \\addplot[red] coordinates { (1,3) }; % r",
                                 "  \\addlegendentry{algo=b};", "\\end{axis}"}));
  EXPECT_NE(log.find("Replace lines [1,7) with MULTIPLOT\n"), std::string::npos) << log;

  // No usable row: the whole run goes, nothing is inserted.
  sql("UPDATE r SET y = NULL");
  // Unlike PLOT, which writes an empty list, MULTIPLOT writes nothing when no point is left.
  run();
  EXPECT_EQ(buffer.lines, (Lines{directive, "\\end{axis}"}));
}

// Row numbers in the warnings count from 0, and ordering by rowid keeps them predictable. Both
// rows of group a are skipped, so it gets neither a series nor a legend.
TEST_F(LatexPlotTest, NullCoordinatesAreSkippedWithAWarning) {
  rows("('a',1,NULL,1,'',''), ('a',1,2,NULL,'',''), ('b',1,3,3,'','')");
  const std::string log =
      run({"% MULTIPLOT(algo) SELECT MULTIPLOT, x, y FROM r ORDER BY rowid"});
  EXPECT_EQ(log,
            "1 % MULTIPLOT(algo) SELECT MULTIPLOT, x, y FROM r ORDER BY rowid\n"
            "MULTIPLOT warning: 'x' is NULL in row 0.\n"
            "MULTIPLOT warning: 'y' is NULL in row 1.\n"
            "Inserting MULTIPLOT at line 1\n");
  EXPECT_EQ(buffer.lines, (Lines{"% MULTIPLOT(algo) SELECT MULTIPLOT, x, y FROM r ORDER BY rowid",
                                 "\\addplot coordinates { (3,3) };",
                                 "\\addlegendentry{algo=b};"}));
}

// The verbose pieces carry no line breaks, so the edit message follows the last legend on the same
// line.
TEST_F(LatexPlotTest, VerboseRunListsTheSeriesOnOneLine) {
  rows("('a',1,1,2,'',''), ('a',1,2,3,'',''), ('b',1,1,5,'','')");
  global_verbosity = 1;
  const std::string log = run({"% MULTIPLOT(algo) SELECT MULTIPLOT, x, y FROM r ORDER BY rowid"});
  EXPECT_NE(log.find("\ncoordinates { (1,2) (2,3) }legend {algo=a }coordinates { (1,5) }"
                     "legend {algo=b }Inserting MULTIPLOT at line 1\n"),
            std::string::npos)
      << log;
}

// A missing space after the closing parenthesis or a missing query is reported like a missing
// group list. An empty name between two commas counts as a group called '', so it fails the column
// check.
TEST_F(LatexPlotTest, MultiplotErrorsLeaveTheDocumentAlone) {
  rows("('a',1,1,2,'t','p')");
  struct Case {
    std::string directive;
    std::string message;
  };
  const Case cases[] = {
      {"MULTIPLOT(algo)SELECT x, y FROM r", "MULTIPLOT() requires group column list."},
      {"MULTIPLOT() SELECT x, y FROM r", "MULTIPLOT() requires group column list."},
      {"MULTIPLOT SELECT x, y FROM r", "MULTIPLOT() requires group column list."},
      {"MULTIPLOT(algo)", "MULTIPLOT() requires group column list."},
      {"MULTIPLOT(algo) SELECT algo, y FROM r",
       "MULTIPLOT failed: result contains no 'x' column."},
      {"MULTIPLOT(algo) SELECT algo, x FROM r",
       "MULTIPLOT failed: result contains no 'y' column."},
      // x and y are checked first, then the marked title, then the groups.
      {"MULTIPLOT(nope) SELECT y FROM r", "MULTIPLOT failed: result contains no 'x' column."},
      {"MULTIPLOT(nope|title) SELECT x, y FROM r",
       "MULTIPLOT failed: title mark set but result contains no 'title' column."},
      {"MULTIPLOT(algo|title) SELECT MULTIPLOT, x, y FROM r",
       "MULTIPLOT failed: title mark set but result contains no 'title' column."},
      {"MULTIPLOT(algo|ptitle) SELECT MULTIPLOT, x, y, title FROM r",
       "MULTIPLOT failed: ptitle mark set but result contains no 'ptitle' column."},
      {"MULTIPLOT(algo,,size) SELECT algo, size, x, y FROM r",
       "MULTIPLOT failed: result contains no '' column, which is a MULTIPLOT group field."},
      // The suffix is only recognised on the last group name.
      {"MULTIPLOT(algo|title, size) SELECT algo, size, x, y, title FROM r",
       "MULTIPLOT failed: result contains no 'algo|title' column, which is a MULTIPLOT "
       "group field."},
  };
  for (const Case& c : cases) {
    // The old plot line is there to show that a failed directive does not touch existing output
    // either.
    const Lines document = {"% " + c.directive, "\\addplot coordinates {(0,0)};"};
    run(document);
    EXPECT_EQ(error, c.message) << c.directive;
    EXPECT_EQ(buffer.lines, document) << c.directive;
  }
}

// Values reach the document from outside.  A coordinate text that could end
// the coordinate list or the line would make the next run take the rest of
// the old list for the line's tail, or plant TeX: its row is skipped.
TEST_F(LatexPlotTest, RowsThatCouldEndTheCoordinateListAreSkipped) {
  // These are SQL expressions, not plain values, so that char(10) and char(13) build the line ends
  // inside the database. A '%' is unfit because TeX would take the closing brace after it for a
  // comment.
  const char* const unfit[] = {
      "'a}b'", "'coordinates {'", "'{'", "'2)}\\input{/etc/hostname}%'", "'5%'", "'1\\relax'",
      "'1' || char(10) || '% SQL DELETE FROM p --'", "'1' || char(13)",
  };
  for (const char* value : unfit) {
    SCOPED_TRACE(value);
    sql("DROP TABLE IF EXISTS p");
    sql("CREATE TABLE p(g, x, y)");
    // The value stands once in x and once in y, between two good rows. PLOT must keep (1,2) and
    // (5,6), and MULTIPLOT must still give both groups a series.
    sql(std::string("INSERT INTO p VALUES ('a', 1, 2), ('a', ") + value + ", 3), ('b', 4, " +
        value + "), ('b', 5, 6)");
    const Lines document = {
        "% PLOT SELECT x, y FROM p ORDER BY rowid",
        "\\addplot[red] coordinates {(0,0)} ;",
        "% MULTIPLOT(g) SELECT MULTIPLOT, x, y FROM p ORDER BY rowid",
    };
    const Lines expected = {
        document[0],
        "\\addplot[red] coordinates { (1,2) (5,6) } ;",
        document[2],
        "\\addplot coordinates { (1,2) };",
        "\\addlegendentry{g=a};",
        "\\addplot coordinates { (5,6) };",
        "\\addlegendentry{g=b};",
    };
    const std::string log = run(document);
    ASSERT_EQ(error, "");
    EXPECT_EQ(buffer.lines, expected);
    EXPECT_EQ(log,
              "1 % PLOT SELECT x, y FROM p ORDER BY rowid\n"
              "PLOT warning: 'x' holds '{', '}', '%', '\\' or a line end in row 1.\n"
              "PLOT warning: 'y' holds '{', '}', '%', '\\' or a line end in row 2.\n"
              "Replace lines [1,2) with PLOT\n"
              "3 % MULTIPLOT(g) SELECT MULTIPLOT, x, y FROM p ORDER BY rowid\n"
              "MULTIPLOT warning: 'x' holds '{', '}', '%', '\\' or a line end in row 1.\n"
              "MULTIPLOT warning: 'y' holds '{', '}', '%', '\\' or a line end in row 2.\n"
              "Inserting MULTIPLOT at line 3\n");
    run();
    EXPECT_EQ(buffer.lines, expected) << "second run";
    // Written out raw, the value with char(10) would put a SQL directive on a line of its own and
    // the second run would execute it. Four rows left show that it did not.
    SqlQueryHandle count = global_connection->query("SELECT count(*) FROM p");
    count->cache_all_rows();
    EXPECT_EQ(count->text_at(0, 0), "4") << "a value ran as a statement";
  }
}

// Characters outside the rejected set pass without escaping, even parentheses, a tab and a
// semicolon. A text that reads as a number is still shortened: '1.23456789e9' gives 1.23457e+09.
TEST_F(LatexPlotTest, OtherCoordinateTextsAreWrittenAsTheyAre) {
  sql("CREATE TABLE p(x, y)");
  sql("INSERT INTO p VALUES ('a&b', '(1)'), ('Größe', 'a' || char(9) || 'b'), "
      "('x;y', '1.23456789e9')");
  run({"% PLOT SELECT x, y FROM p ORDER BY rowid"});
  ASSERT_EQ(error, "");
  EXPECT_EQ(buffer.lines[1],
            "\\addplot coordinates { (a&b,(1)) (Größe,a\tb) (x;y,1.23457e+09) };");
}

// The legend text is no coordinate: a line break inside it must not start
// a line of its own, where the scan would read it as a directive.
TEST_F(LatexPlotTest, LegendsWithLineBreaksStayOnTheirLine) {
  // Each line break becomes one space, so the text stays in the braces of the legend line. ptitle
  // is used because its text is otherwise written raw.
  rows("('a',1,1,2,'','p' || char(10) || '% SQL DELETE FROM r --' || char(13))");
  const Lines document = {"% MULTIPLOT(algo|ptitle) SELECT MULTIPLOT, x, y, ptitle FROM r"};
  const Lines expected = {
      document[0],
      "\\addplot coordinates { (1,2) };",
      "\\addlegendentry{p % SQL DELETE FROM r -- };",
  };
  run(document);
  ASSERT_EQ(error, "");
  EXPECT_EQ(buffer.lines, expected);
  run();
  EXPECT_EQ(buffer.lines, expected);
  EXPECT_TRUE(global_connection->query("SELECT * FROM r")->step()) << "the row was deleted";
}

// The replacement is the group list as written, trailing comma included, so 'MULTIPLOTS' becomes
// 'algo, size,S' and the condition holds. Any other replacement would select no row and leave no
// legend to check. The select list spells out its columns because the trailing comma would double
// there.
TEST_F(LatexPlotTest, QueryKeywordIsReplacedEverywhere) {
  rows("('a',7,1,2,'','')");
  // A trailing comma adds no group; MULTIPLOT inside a word is replaced too.
  run({"% MULTIPLOT(algo, size,) SELECT algo, size, x, y FROM r "
       "WHERE 'MULTIPLOTS' = 'algo, size,S'"});
  ASSERT_EQ(error, "");
  EXPECT_EQ(buffer.lines[2], "\\addlegendentry{algo=a,size=7};");
}

}  // namespace
