// TABULAR, TABTABLE and DEFMACRO blocks: first runs, reruns, old blocks and
// their tails, clauses and failures.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "latex-test-fixture.h"

namespace {

typedef std::vector<std::string> Lines;

// One document before and after processing. The output doubles as the input of a second run, so it
// must be a fixed point: what it lists has to come out unchanged when processed again.
struct BlockCase {
  const char* what;
  Lines input;
  // The directive line stays as written; its block goes in right below, with a tab in the
  // indentation turned into one space.
  Lines output;
};

// Columns are as wide as their widest cell after formatting, so \textbf{10.2} pushes 2.5 to the
// right. An old row's tail is what follows its last double backslash, and the n-th new row takes
// the n-th tail until an old line without a row end: in the six-row case rows 1 to 4 get '
// \hline', ' odd', nothing and '[2pt]', and the line '\hline' leaves rows 5 and 6 bare. End lines
// longer than 80 characters keep 77 and get '...'. DEFMACRO has no end line; its old block is the
// run of \def lines right below.
const BlockCase kBlocks[] = {
    {"first run inserts rows and end line",
     {"% TABULAR SELECT 1 AS a, 22 AS b", "\\end{tabular}"},
     {"% TABULAR SELECT 1 AS a, 22 AS b", "1 & 22 \\\\", "% END TABULAR SELECT 1 AS a, 22 AS b",
      "\\end{tabular}"}},
    {"one width per column, cells right-aligned",
     {"% TABULAR SELECT 5 AS v, 'x' AS w UNION ALL SELECT 123, 'yy'"},
     {"% TABULAR SELECT 5 AS v, 'x' AS w UNION ALL SELECT 123, 'yy'", "  5 &  x \\\\",
      "123 & yy \\\\", "% END TABULAR SELECT 5 AS v, 'x' AS w UNION ALL SELECT 123, 'yy'"}},
    {"old rows pass their tails on by position, indent kept",
     {"\\begin{tabular}{rr}", "  % TABULAR SELECT 1 AS a, 22 AS b UNION ALL SELECT 333, 4",
      "  x & y \\\\ \\hline", "  1 & 2 \\\\", "  3 & 4 \\\\ \\hline", "  % END TABULAR old",
      "\\end{tabular}"},
     {"\\begin{tabular}{rr}", "  % TABULAR SELECT 1 AS a, 22 AS b UNION ALL SELECT 333, 4",
      "    1 & 22 \\\\ \\hline", "  333 &  4 \\\\",
      "  % END TABULAR SELECT 1 AS a, 22 AS b UNION ALL SELECT 333, 4", "\\end{tabular}"}},
    {"more new rows than old ones",
     {"% TABULAR SELECT 1 AS a UNION ALL SELECT 2 UNION ALL SELECT 3", "9 \\\\ \\hline",
      "% END TABULAR q"},
     {"% TABULAR SELECT 1 AS a UNION ALL SELECT 2 UNION ALL SELECT 3", "1 \\\\ \\hline", "2 \\\\",
      "3 \\\\", "% END TABULAR SELECT 1 AS a UNION ALL SELECT 2 UNION ALL SELECT 3"}},
    {"a line without a row end stops the carrying over",
     {"% TABULAR SELECT 1 AS a UNION ALL SELECT 2 UNION ALL SELECT 3", "7 \\\\ \\hline",
      "\\midrule", "8 \\\\ \\hline", "% END TABULAR q"},
     {"% TABULAR SELECT 1 AS a UNION ALL SELECT 2 UNION ALL SELECT 3", "1 \\\\ \\hline", "2 \\\\",
      "3 \\\\", "% END TABULAR SELECT 1 AS a UNION ALL SELECT 2 UNION ALL SELECT 3"}},
    {"a comment above the end line hides the old block",
     {"% TABULAR SELECT 1 AS a", "7 \\\\", "% note", "% END TABULAR SELECT 1 AS a"},
     {"% TABULAR SELECT 1 AS a", "1 \\\\", "% END TABULAR SELECT 1 AS a", "7 \\\\", "% note",
      "% END TABULAR SELECT 1 AS a"}},
    {"an end line without a blank after the name is no end line",
     {"% TABULAR SELECT 1 AS a", "7 \\\\", "% END TABULAR"},
     {"% TABULAR SELECT 1 AS a", "1 \\\\", "% END TABULAR SELECT 1 AS a", "7 \\\\",
      "% END TABULAR"}},
    {"the end line holds the query without its clause",
     {"% TABULAR REFORMAT(col 1 (precision=2)) SELECT 1 AS a, 2 AS b"},
     {"% TABULAR REFORMAT(col 1 (precision=2)) SELECT 1 AS a, 2 AS b", "1 & 2.00 \\\\",
      "% END TABULAR SELECT 1 AS a, 2 AS b"}},
    {"formatted and highlighted cells set the widths",
     {"% TABULAR REFORMAT(col 0 (escape) col 1 (precision=1 max=bold) col 2 (group={,} "
      "precision=0 min=emph)) SELECT 'a_1' AS n, 2.5 AS s, 1200 AS k UNION ALL SELECT 'b', "
      "10.25, 7 UNION ALL SELECT 'c', NULL, 35"},
     {"% TABULAR REFORMAT(col 0 (escape) col 1 (precision=1 max=bold) col 2 (group={,} "
      "precision=0 min=emph)) SELECT 'a_1' AS n, 2.5 AS s, 1200 AS k UNION ALL SELECT 'b', "
      "10.25, 7 UNION ALL SELECT 'c', NULL, 35",
      "a\\_1 &           2.5 &  1{,}200 \\\\", "   b & \\textbf{10.2} & \\emph{7} \\\\",
      "   c &               &       35 \\\\",
      "% END TABULAR SELECT 'a_1' AS n, 2.5 AS s, 1200 AS k UNION ALL SELECT 'b', 10..."}},
    {"a long query is shortened in the end line",
     {"% TABULAR SELECT 1 AS a, 2 AS b, 3 AS c, 4 AS d, 5 AS e, 6 AS f, 7 AS g, 8 AS h, 9 AS i, "
      "10 AS j"},
     {"% TABULAR SELECT 1 AS a, 2 AS b, 3 AS c, 4 AS d, 5 AS e, 6 AS f, 7 AS g, 8 AS h, 9 AS i, "
      "10 AS j",
      "1 & 2 & 3 & 4 & 5 & 6 & 7 & 8 & 9 & 10 \\\\",
      "% END TABULAR SELECT 1 AS a, 2 AS b, 3 AS c, 4 AS d, 5 AS e, 6 AS f, 7 AS g, ..."}},
    {"no result rows leave the end line alone",
     {"% TABULAR SELECT 1 AS a WHERE 0", "1 \\\\ \\hline", "% END TABULAR SELECT 1 AS a WHERE 0"},
     {"% TABULAR SELECT 1 AS a WHERE 0", "% END TABULAR SELECT 1 AS a WHERE 0"}},
    {"the tail is what follows the last pair of backslashes",
     {"% TABULAR SELECT 1 AS a UNION ALL SELECT 2 UNION ALL SELECT 3 UNION ALL SELECT 4 "
      "UNION ALL SELECT 5 UNION ALL SELECT 6",
      "a \\\\ b \\\\ \\hline", "x \\\\\\ odd", "x \\\\", "x\\\\[2pt]", "\\hline",
      "y \\\\ \\hline", "% END TABULAR q"},
     {"% TABULAR SELECT 1 AS a UNION ALL SELECT 2 UNION ALL SELECT 3 UNION ALL SELECT 4 "
      "UNION ALL SELECT 5 UNION ALL SELECT 6",
      "1 \\\\ \\hline", "2 \\\\ odd", "3 \\\\", "4 \\\\[2pt]", "5 \\\\", "6 \\\\",
      "% END TABULAR SELECT 1 AS a UNION ALL SELECT 2 UNION ALL SELECT 3 UNION ALL S..."}},
    {"a NUL byte ends a cell, with a clause or without",
     {"% TABULAR SELECT 'a' || char(0) || 'b' AS a, 1 AS b",
      "% TABULAR REFORMAT(prefix=<) SELECT 'a' || char(0) || 'b' AS a, 1 AS b"},
     {"% TABULAR SELECT 'a' || char(0) || 'b' AS a, 1 AS b", "a & 1 \\\\",
      "% END TABULAR SELECT 'a' || char(0) || 'b' AS a, 1 AS b",
      "% TABULAR REFORMAT(prefix=<) SELECT 'a' || char(0) || 'b' AS a, 1 AS b", "<a & <1 \\\\",
      "% END TABULAR SELECT 'a' || char(0) || 'b' AS a, 1 AS b"}},
    {"a tab in front of the directive indents by one space",
     {"\t% TABULAR SELECT 1 AS a"},
     {"\t% TABULAR SELECT 1 AS a", " 1 \\\\", " % END TABULAR SELECT 1 AS a"}},
    {"a cell holding a row end does not hand its rest on as a tail",
     {"% TABULAR SELECT 'a\\\\b' AS p, 1 AS n", "old \\\\ \\hline", "% END TABULAR q"},
     {"% TABULAR SELECT 'a\\\\b' AS p, 1 AS n", "a\\\\b & 1 \\\\ \\hline",
      "% END TABULAR SELECT 'a\\\\b' AS p, 1 AS n"}},
    {"escape writes a backslash as text, no row end",
     {"% TABULAR REFORMAT(escape) SELECT 'C:\\dir' AS p, 1 AS n", "old \\\\ \\hline",
      "% END TABULAR q"},
     {"% TABULAR REFORMAT(escape) SELECT 'C:\\dir' AS p, 1 AS n",
      "C:\\textbackslash{}dir & 1 \\\\ \\hline", "% END TABULAR SELECT 'C:\\dir' AS p, 1 AS n"}},
    {"TABTABLE separates by tabs, has no row end, carries nothing over",
     {"% TABTABLE SELECT 'x' AS a, 10 AS b UNION ALL SELECT 'long', 5", "old\tline  tail",
      "% END TABTABLE q"},
     {"% TABTABLE SELECT 'x' AS a, 10 AS b UNION ALL SELECT 'long', 5", "   x\t10", "long\t 5",
      "% END TABTABLE SELECT 'x' AS a, 10 AS b UNION ALL SELECT 'long', 5"}},
    {"a TABULAR end line is no TABTABLE end line",
     {"% TABTABLE SELECT 1 AS a", "% END TABULAR SELECT 1 AS a"},
     {"% TABTABLE SELECT 1 AS a", "1", "% END TABTABLE SELECT 1 AS a",
      "% END TABULAR SELECT 1 AS a"}},
    {"DEFMACRO defines one macro per column from the first row",
     {"% DEFMACRO SELECT 3 AS n, 2.5 AS w UNION ALL SELECT 4, 5.5 UNION ALL SELECT 6, 7.5",
      "\\def\\n{1}", "\\def\\old{x} % kept text", "after"},
     {"% DEFMACRO SELECT 3 AS n, 2.5 AS w UNION ALL SELECT 4, 5.5 UNION ALL SELECT 6, 7.5",
      "\\def\\n{3}", "\\def\\w{2.5}", "after"}},
    {"DEFMACRO without rows removes the old definitions",
     {"  % DEFMACRO SELECT 1 AS n WHERE 0", "  \\def\\n{1}", "\t\\def\\m{2}", "text"},
     {"  % DEFMACRO SELECT 1 AS n WHERE 0", "text"}},
    {"DEFMACRO after a blank line finds no old block",
     {"% DEFMACRO SELECT 1 AS n", "", "\\def\\n{0}"},
     {"% DEFMACRO SELECT 1 AS n", "\\def\\n{1}", "", "\\def\\n{0}"}},
    {"empty and NULL bodies stay part of the old block",
     {"% DEFMACRO SELECT NULL AS e, '' AS f, 'a' AS s", "\\def\\e{}", "\\def\\f{}", "\\def\\s{a}",
      "after"},
     {"% DEFMACRO SELECT NULL AS e, '' AS f, 'a' AS s", "\\def\\e{}", "\\def\\f{}", "\\def\\s{a}",
      "after"}},
    {"long numeric column names are shortened, others kept",
     {"  % DEFMACRO SELECT 1 AS \"1.2345678e9\", 2 AS \"12345678\", 3 AS \"a_b_c_d_e_f\""},
     {"  % DEFMACRO SELECT 1 AS \"1.2345678e9\", 2 AS \"12345678\", 3 AS \"a_b_c_d_e_f\"",
      "  \\def\\1.23457e+09{1}", "  \\def\\12345678{2}", "  \\def\\a_b_c_d_e_f{3}"}},
    {"blanks before a long number go with the shortening",
     {"% DEFMACRO SELECT 6 AS \"  1.2345678\""},
     {"% DEFMACRO SELECT 6 AS \"  1.2345678\"", "\\def\\1.23457{6}"}},
    {"DEFMACRO extremes cover every row; the body may hold braces",
     {"% DEFMACRO REFORMAT(col 0 (min=bold) col 1 (max=bold)) SELECT 1 AS a, 1 AS b "
      "UNION ALL SELECT 5, 5"},
     {"% DEFMACRO REFORMAT(col 0 (min=bold) col 1 (max=bold)) SELECT 1 AS a, 1 AS b "
      "UNION ALL SELECT 5, 5",
      "\\def\\a{\\textbf{1}}", "\\def\\b{1}"}},
    // Generated lines are scanned too: values must not become directives.
    {"a row starting with a value's '%' keeps it escaped",
     {"% TABULAR SELECT '%SQL x' AS a, 1 AS b UNION ALL SELECT 'y', 2"},
     {"% TABULAR SELECT '%SQL x' AS a, 1 AS b UNION ALL SELECT 'y', 2", "\\%SQL x & 1 \\\\",
      "     y & 2 \\\\", "% END TABULAR SELECT '%SQL x' AS a, 1 AS b UNION ALL SELECT 'y', 2"}},
    {"an empty first column does not expose the next cell's '%'",
     {"% TABTABLE SELECT NULL AS a, '%x' AS b"},
     {"% TABTABLE SELECT NULL AS a, '%x' AS b", "\t\\%x", "% END TABTABLE SELECT NULL AS a, '%x' AS b"}},
    {"line breaks inside values are written as blanks",
     {"% TABULAR SELECT 'a' || char(10) || '%b' || char(13) AS a, 1 AS b"},
     {"% TABULAR SELECT 'a' || char(10) || '%b' || char(13) AS a, 1 AS b", "a %b  & 1 \\\\",
      "% END TABULAR SELECT 'a' || char(10) || '%b' || char(13) AS a, 1 AS b"}},
    {"a \\def body with a line break stays one line",
     {"% DEFMACRO SELECT 'a' || char(10) || '% SQL x' AS v"},
     {"% DEFMACRO SELECT 'a' || char(10) || '% SQL x' AS v", "\\def\\v{a % SQL x}"}},
};

// Adds nothing to LatexTest but a suite name. The database is new for each test, not for each case
// of a loop.
class LatexTablesTest : public LatexTest {};

// On a rerun a generator has to find exactly what it wrote before. A block found too short would
// pile up stale rows; one found too long would swallow the author's lines, such as 'after' in the
// macro cases.
TEST_F(LatexTablesTest, WritesBlocksAndRerunsChangeNothing) {
  for (const BlockCase& c : kBlocks) {
    SCOPED_TRACE(c.what);
    run(c.input);
    ASSERT_EQ("", error);
    EXPECT_EQ(c.output, buffer.lines);
    // Starts from the expected text, not from the buffer, so the rerun is judged on its own even
    // when the first run gave something else.
    run(c.output);
    ASSERT_EQ("", error);
    EXPECT_EQ(c.output, buffer.lines) << "second run";
  }
}

TEST_F(LatexTablesTest, LogsEditsUnderTheDirectiveName) {
  std::string log = run({"% TABULAR SELECT 1 AS a"});
  EXPECT_NE(std::string::npos, log.find("Inserting TABULAR at line 1\n")) << log;
  // Without an argument run() goes on with the buffer the last run left: a row at 1 and an end
  // line at 2, hence [1,3) with an exclusive end.
  log = run();
  EXPECT_NE(std::string::npos, log.find("Replace lines [1,3) with TABULAR\n")) << log;
  log = run({"% DEFMACRO SELECT 1 AS a", "\\def\\a{0}"});
  EXPECT_NE(std::string::npos, log.find("Replace lines [1,2) with DEFMACRO\n")) << log;
}

// Row 0 is the first result row, since a TABULAR block has no heading, and col 1 is b. The row
// clause puts '<' before both cells of that row; the column clause finds 20 as the largest of 10,
// 20 and 5 and leaves column a alone. Padding comes last: '\textbf{20}' has 11 characters, so
// '<10' gets eight blanks in front.
TEST_F(LatexTablesTest, RowAndColumnNumbersCountFromZero) {
  sql("CREATE TABLE t (a INTEGER, b INTEGER)");
  sql("INSERT INTO t VALUES (1, 10), (2, 20), (3, 5)");
  run({"% TABULAR REFORMAT(row 0 (prefix=<) col 1 (max=bold)) SELECT a, b FROM t ORDER BY a"});
  ASSERT_EQ("", error);
  EXPECT_EQ((Lines{"% TABULAR REFORMAT(row 0 (prefix=<) col 1 (max=bold)) SELECT a, b FROM t "
                   "ORDER BY a",
                   "<1 &         <10 \\\\", " 2 & \\textbf{20} \\\\", " 3 &           5 \\\\",
                   "% END TABULAR SELECT a, b FROM t ORDER BY a"}),
            buffer.lines);
}

// Values imported from outside reach the document through these blocks;
// none of them may run as a directive, in this run or the next.
TEST_F(LatexTablesTest, HostileValuesRunNoStatement) {
  sql("CREATE TABLE t (a TEXT, b TEXT)");
  // Column a has its '%' at the very start, where it could make a line a directive; b hides the
  // same text behind a line feed, which would open a new line if written raw. The trailing '--'
  // turns whatever follows on the line into an SQL comment.
  sql("INSERT INTO t VALUES ('% SQL DELETE FROM t --', 'x' || char(10) || '% SQL DELETE FROM t --')");
  // The NULL leaves the first TABTABLE cell empty, so that a's '%' would be the first thing after
  // the tab; DEFMACRO gets the line feed inside a \def body.
  run({"% TABULAR SELECT a, b FROM t", "% TABTABLE SELECT NULL, a FROM t", "% DEFMACRO SELECT b FROM t"});
  ASSERT_EQ("", error);
  // The lines made by the first run are input now, so a directive that slipped in would run here
  // at the latest.
  run();
  ASSERT_EQ("", error);
  SqlQueryHandle count = global_connection->query("SELECT count(*) FROM t");
  count->cache_all_rows();
  EXPECT_EQ("1", count->text_at(0, 0));
  // Three lines each for TABULAR and TABTABLE (directive, row, end line) and two for DEFMACRO: 3 +
  // 3 + 2 = 8. A higher count would mean that a value was split over lines or an old block was
  // missed.
  EXPECT_EQ(8, buffer.size()) << "second run added or lost lines";
}

// The column name becomes a macro name in the document: one that is empty
// or could plant TeX is refused before anything is written.
TEST_F(LatexTablesTest, DefmacroRefusesColumnNamesThatAreNoMacroNames) {
  // The old \def and the text below it are in the document so that a refusal after the old block
  // was removed would show.
  Lines input = {"% DEFMACRO SELECT 1 AS \"\"", "\\def\\x{1}", "after"};
  run(input);
  EXPECT_EQ("DEFMACRO column name is empty.", error);
  EXPECT_EQ(input, buffer.lines);

  // Braces and backslashes could close the \def or start another command, '%' would comment out
  // the rest of the line, and a line feed would break it in two.
  const char* const refused[] = {"x}\\input{/etc/hostname}%", "a{b", "a}b", "a\\b", "a%b",
                                 "a#1", "a b", "a\tb", "a\rb", "a\nb",
                                 // Blanks that shortening keeps.
                                 "  1.5", "1.2345678 ", "  1.2345678x"};
  for (const char* name : refused) {
    SCOPED_TRACE(name);
    // Refused with rows or without.
    for (const char* rows : {"", " WHERE 0"}) {
      // The good column 'ok' comes first, so no definition may be written before the names after
      // it have been checked.
      input[0] = std::string("% DEFMACRO SELECT 7 AS ok, 1 AS \"") + name + "\"" + rows;
      run(input);
      EXPECT_EQ(std::string("DEFMACRO column name \"") + name + "\" is not a LaTeX macro name.",
                error);
      EXPECT_EQ(input, buffer.lines);
    }
  }
}

struct FailureCase {
  const char* directive;
  const char* message;  // the start of the error message
};

// A directive must be parsed, queried and read to its last row before the first line changes;
// otherwise a failure would cost the old block with nothing to take its place.
TEST_F(LatexTablesTest, FailuresLeaveTheDocumentAlone) {
  // The last case needs a failure in the middle of a result: the smallest 64-bit integer has no
  // positive counterpart, so SQLite reports an overflow from abs() when it reaches the second row.
  const FailureCase cases[] = {
      {"% TABULAR REFORMAT(col 1 (max=bold) SELECT 1", "Unbalanced parentheses in REFORMAT() clause."},
      {"% TABULAR REFORMAT(precision=2 SELECT 1", "Unbalanced parentheses in REFORMAT() clause."},
      {"% DEFMACRO REFORMAT(bold) SELECT 1 AS x", "Invalid cell-level key: bold"},
      {"% TABTABLE REFORMAT precision=2 SELECT 1", "Invalid REFORMAT clause: no parentheses"},
      {"% TABULAR REFORMAT(digits=5) SELECT 'a' AS x UNION ALL SELECT 7",
       "Error, currently only digits={2,3,4} is implemented."},
      {"% DEFMACRO REFORMAT(digits=1) SELECT 7 AS x",
       "Error, currently only digits={2,3,4} is implemented."},
      {"% TABULAR SELECT nope FROM missing", "SQL query"},
      // Fails on its second row, after the first was read.
      {"% TABULAR SELECT 1 AS a UNION ALL SELECT abs(-9223372036854775807 - 1)",
       "SQL query SELECT 1 AS a UNION ALL SELECT abs(-9223372036854775807 - 1)\n"
       "Step failed : integer overflow"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.directive);
    // Below the directive stands an old block for DEFMACRO, the \def line, and one for TABULAR,
    // down to its end line, so a removal made too early is visible.
    const Lines document = {c.directive, "\\def\\x{1}", "1 \\\\", "% END TABULAR old",
                            "% END TABTABLE old"};
    run(document);
    // Searching backwards from position 0 can match nowhere but at the start. With no error at all
    // the text is empty and the search gives npos, so a directive that succeeded fails the check
    // too.
    EXPECT_EQ(0u, error.rfind(c.message, 0)) << error;
    EXPECT_EQ(document, buffer.lines);
  }
}

}  // namespace
