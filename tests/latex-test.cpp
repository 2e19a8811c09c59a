/*
 * Runs LaTeX documents with directives in their comments against an in-memory SQLite database and
 * checks the rewritten lines, the stderr log, the error text and the state of the database. The
 * LatexTest cases go through the fixture's run(), which keeps its buffer, so a second call without
 * arguments is a rerun over generated lines. The last part goes from bytes to bytes through
 * process_stream and asks that awkward values give identical output on each rerun.
 */
#include "latex.h"

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "connection.h"
#include "driver.h"
#include "latex-test-fixture.h"
#include "line-buffer.h"
#include "sql-database.h"

namespace {

typedef std::vector<std::string> Lines;

TEST_F(LatexTest, SqlDirectivesRunInOrderAndAreEchoed) {
  const std::string log = run({
      "\\section{x}",
      "% SQL CREATE TABLE t(a INT)",
      "%% SQL INSERT INTO t",
      "%%   VALUES (1), (2)",
      "\t%%% SQL INSERT INTO t",
      "\t% VALUES (3)",
  });
  EXPECT_EQ(error, "");
  EXPECT_EQ(log,
            "2 % SQL CREATE TABLE t(a INT)\n"
            "SQL command successful.\n"
            "4 % SQL INSERT INTO t   VALUES (1), (2)\n"
            "SQL command successful.\n"
            "6 % SQL INSERT INTO t VALUES (3)\n"
            "SQL command successful.\n");
  SqlQueryHandle q = global_connection->query("SELECT group_concat(a) FROM t");
  ASSERT_TRUE(q->step());
  EXPECT_EQ(q->text(0), "1,2,3");
}

// The TEXTTABLE block is inserted before the second directive fails, and the buffer is not rolled
// back: its top rule stays at index 1, while the directive after the failing one keeps its text
// and creates no table.
TEST_F(LatexTest, FailedStatementStopsTheScanAndKeepsEarlierEdits) {
  const std::string log = run({
      "% TEXTTABLE SELECT 1 AS a",
      "% SQL SELECT * FROM missing",
      "% SQL CREATE TABLE never(a)",
  });
  EXPECT_EQ(error.compare(0, 10, "SQL query "), 0) << error;
  EXPECT_EQ(log.find("3 % SQL CREATE"), std::string::npos);
  EXPECT_EQ(buffer.lines.back(), "% SQL CREATE TABLE never(a)");
  EXPECT_EQ(buffer.lines[1], "+---+");
  EXPECT_FALSE(global_connection->exist_table("never"));
}

TEST_F(LatexTest, BareKeywordPassesAnEmptyArgument) {
  // An empty argument, not the keyword itself, reaches the database.
  run({"% SQL", "% SQL CREATE TABLE after(a)"});
  // The message puts the statement between 'SQL query ' and a line feed. A line feed as the
  // eleventh character therefore means that the statement was empty.
  EXPECT_EQ(error.compare(0, 11, "SQL query \n"), 0) << error;
}

TEST_F(LatexTest, UnknownAndIgnoredKeywords) {
  sql("CREATE TABLE t(a)");
  const std::string log = run({
      "% NOTICE here",
      "% SQLX SELECT 1",
      "% sql select 1",
      "% END TEXTTABLE SELECT 1",
      "% ---- part two",
      "%\tSQL SELECT 1",
      "%%% SQL SELECT 1",
      "% FROM t",
      "",
      "%% SQL SELECT 1",
      "% FROM t",
  });
  EXPECT_EQ(error, "");
  EXPECT_EQ(log,
            "? maybe unknown keyword NOTICE\n"
            "? maybe unknown keyword SQLX\n"
            "8 % SQL SELECT 1 FROM t\n"
            "SQL command successful.\n"
            "10 % SQL SELECT 1\n"
            "SQL command successful.\n"
            "? maybe unknown keyword FROM\n");
}

// The insertion point counts from zero: the directive is at index 1, so the table goes in at 2. It
// takes six lines and the end line a seventh, which gives [2,9) for the rerun.
TEST_F(LatexTest, TextTableIsInsertedThenReplacedOnRerun) {
  sql("CREATE TABLE r(name TEXT, n INT)");
  sql("INSERT INTO r VALUES ('a', 1), ('bb', 22)");
  const Lines document = {"before", "% TEXTTABLE SELECT name, n FROM r", "after"};
  const Lines expected = {
      "before",
      "% TEXTTABLE SELECT name, n FROM r",
      "+------+----+",
      "| name |  n |",
      "+------+----+",
      "| a    |  1 |",
      "| bb   | 22 |",
      "+------+----+",
      "% END TEXTTABLE SELECT name, n FROM r",
      "after",
  };
  EXPECT_EQ(run(document),
            "2 % TEXTTABLE SELECT name, n FROM r\nInserting TEXTTABLE at line 2\n");
  EXPECT_EQ(buffer.lines, expected);
  EXPECT_EQ(run(), "2 % TEXTTABLE SELECT name, n FROM r\nReplace lines [2,9) with TEXTTABLE\n");
  EXPECT_EQ(buffer.lines, expected);

  // A smaller result has to shrink the block: one row fewer, and column n just as wide as '1'.
  // Rows of the former, longer table must not remain.
  sql("DELETE FROM r WHERE n = 22");
  run();
  EXPECT_EQ(buffer.lines, (Lines{"before", "% TEXTTABLE SELECT name, n FROM r",
                                 "+------+---+", "| name | n |", "+------+---+",
                                 "| a    | 1 |", "+------+---+",
                                 "% END TEXTTABLE SELECT name, n FROM r", "after"}));
}

// Generated lines are scanned like the author's own: a line break inside a
// value must neither start a directive nor split a row of the table.
TEST_F(LatexTest, TextTableValuesWithLineBreaksRunNoStatement) {
  sql("CREATE TABLE t(a TEXT)");
  // Line feed and carriage return each become one blank, so the second leaves two blanks before
  // the closing bar. The value then counts 25 characters, 1 + 1 + 22 + 1, which sets the column's
  // width.
  sql("INSERT INTO t VALUES ('x' || char(10) || '% SQL DELETE FROM t --' || char(13))");
  const Lines expected = {"% TEXTTABLE SELECT a FROM t",
                          "+---------------------------+",
                          "|                         a |",
                          "+---------------------------+",
                          "| x % SQL DELETE FROM t --  |",
                          "+---------------------------+",
                          "% END TEXTTABLE SELECT a FROM t"};
  run({"% TEXTTABLE SELECT a FROM t"});
  ASSERT_EQ(error, "");
  EXPECT_EQ(buffer.lines, expected);
  run();
  EXPECT_EQ(buffer.lines, expected);
  EXPECT_TRUE(global_connection->query("SELECT a FROM t")->step()) << "the row was deleted";
}

TEST_F(LatexTest, TextTableBlockFollowsTheDirectiveIndentation) {
  run({"\t%% TEXTTABLE SELECT 1", "\t%%   AS a"});
  EXPECT_EQ(buffer.lines, (Lines{"\t%% TEXTTABLE SELECT 1", "\t%%   AS a", " +---+", " | a |",
                                 " +---+", " | 1 |", " +---+",
                                 " % END TEXTTABLE SELECT 1   AS a"}));
}

// The search for an old end line stops at a comment. The new table therefore goes in above the
// note, and the stale lines stay as they are.
TEST_F(LatexTest, CommentBetweenDirectiveAndOldEndLineMakesANewBlock) {
  const Lines document = {"% TEXTTABLE SELECT 1 AS a", "% a note", "| stale |",
                          "% END TEXTTABLE SELECT 1 AS a"};
  run(document);
  EXPECT_EQ(buffer.lines, (Lines{"% TEXTTABLE SELECT 1 AS a", "+---+", "| a |", "+---+",
                                 "| 1 |", "+---+", "% END TEXTTABLE SELECT 1 AS a",
                                 "% a note", "| stale |", "% END TEXTTABLE SELECT 1 AS a"}));
}

// The limit is 80 characters for the whole end line. '% END TEXTTABLE ' takes 16, so a query of 64
// just fits; one of 65 makes 81 and is cut to 77 plus '...'. The SQL comment pads the queries to
// length: 18 and 20 characters are the fixed parts.
TEST_F(LatexTest, LongQueriesAreShortenedInTheEndLine) {
  const std::string query64 = "SELECT 1 AS a /*" + std::string(64 - 18, 'x') + "*/";
  const std::string query65 = "SELECT (1) AS a /*" + std::string(65 - 20, 'x') + "*/";
  ASSERT_EQ(query64.size(), 64u);
  ASSERT_EQ(query65.size(), 65u);
  run({"% TEXTTABLE " + query64, "% TEXTTABLE " + query65});
  // A block is a directive, five table lines and an end line, so the end lines are at 6 and 13.
  EXPECT_EQ(buffer.lines[6], "% END TEXTTABLE " + query64);
  const std::string& end65 = buffer.lines[13];
  EXPECT_EQ(end65, ("% END TEXTTABLE " + query65).substr(0, 77) + "...");
  // The shortened end line still closes its block on the next run.
  const Lines first = buffer.lines;
  run();
  EXPECT_EQ(buffer.lines, first);
}

// The scan goes on through the lines it has just inserted. END is passed over silently, so
// comparing the complete log shows that 'NOTICE' in the end line draws no report.
TEST_F(LatexTest, GeneratedEndLinesDrawNoMessage) {
  const std::string log = run({"% TEXTTABLE SELECT 'NOTICE' AS a"});
  EXPECT_EQ(log, "1 % TEXTTABLE SELECT 'NOTICE' AS a\nInserting TEXTTABLE at line 1\n");
}

// BEGIN b inside the open range a changes nothing and is not echoed; END a closes the range. START
// is reported even outside the selected range, while skipped directives leave no trace in the log.
TEST_F(LatexTest, RangesSelectWhatRuns) {
  selected_ranges = {"a"};
  const Lines document = {
      "% SQL CREATE TABLE before(x)",
      "% RANGE BEGIN a",
      "% SQL CREATE TABLE in_a(x)",
      "% RANGE BEGIN b",
      "% SQL CREATE TABLE still_a(x)",
      "% RANGE END a",
      "% SQL CREATE TABLE after_a(x)",
      "% RANGE START a",
  };
  const std::string log = run(document);
  EXPECT_EQ(log,
            "2 % RANGE BEGIN a\n"
            "3 % SQL CREATE TABLE in_a(x)\n"
            "SQL command successful.\n"
            "5 % SQL CREATE TABLE still_a(x)\n"
            "SQL command successful.\n"
            "6 % RANGE END a\n"
            "? maybe unknown keywords RANGE START\n");
  EXPECT_FALSE(global_connection->exist_table("before"));
  EXPECT_TRUE(global_connection->exist_table("in_a"));
  EXPECT_TRUE(global_connection->exist_table("still_a"));
  EXPECT_FALSE(global_connection->exist_table("after_a"));
}

// The open range must belong to one process_latex call. Carried over, it would make the next
// document run from its first line although that names no range.
TEST_F(LatexTest, RangeLeftOpenDoesNotReachTheNextDocument) {
  selected_ranges = {"a"};
  run({"% RANGE BEGIN a"});
  run({"% SQL CREATE TABLE next_doc(x)"});
  EXPECT_FALSE(global_connection->exist_table("next_doc"));
}

// The echo comes before the attempt to connect, so the log names the directive that failed. With
// no connection left the scan must end before the next statement.
TEST_F(LatexTest, FailedConnectStopsWithConnectionLost) {
  const std::string log = run({"% CONNECT nosuchtype:x", "% SQL SELECT 1"});
  EXPECT_EQ(error, "Database connection lost.");
  EXPECT_EQ(log.find("SQL command successful."), std::string::npos);
  EXPECT_EQ(log.compare(0, 25, "1 % CONNECT nosuchtype:x\n"), 0) << log;
}

// A 'sqlite:' connection opens its own empty database, so old_db is out of reach after the switch.
TEST_F(LatexTest, ConnectSwitchesTheDatabaseForLaterDirectives) {
  sql("CREATE TABLE old_db(x)");
  run({"% CONNECT sqlite:", "% SQL CREATE TABLE new_db(x)"});
  EXPECT_EQ(error, "");
  EXPECT_TRUE(global_connection->exist_table("new_db"));
  EXPECT_FALSE(global_connection->exist_table("old_db"));
}

// Two blanks before the table name and a tab before the path both count as separators. An import
// writes nothing into the document, so the TEXTTABLE directive stays at index 1 and its first data
// row is at 5, below rule, heading and rule.
TEST_F(LatexTest, ImportDataLoadsATemporaryTable) {
  const std::string log = run({
      "% IMPORT-DATA  results\t" DOCWEAVE_TEST_DATA "/latex-results.log",
      "% TEXTTABLE SELECT algo, COUNT(*) AS n FROM results GROUP BY algo ORDER BY algo",
  });
  ASSERT_EQ(error, "") << log;
  EXPECT_EQ(buffer.lines[1], "% TEXTTABLE SELECT algo, COUNT(*) AS n FROM results GROUP BY algo ORDER BY algo");
  EXPECT_EQ(buffer.lines[5], "| merge | 2 |");
  EXPECT_EQ(buffer.lines[6], "| quick | 1 |");
}

TEST_F(LatexTest, ImportDataFailureDoesNotStopTheDocument) {
  run({"% IMPORT-DATA -Q results", "% SQL CREATE TABLE after(x)"});
  EXPECT_EQ(error, "");
  EXPECT_TRUE(global_connection->exist_table("after"));
}

// Values from logs and databases that are not the author's own: every
// generator, run again and again over them, must write the same bytes
// each time, and no value may end a generated line or list early.
struct HostileValue {
  const char* what;
  const char* sql;  // an SQL expression
};

// The expressions are spliced into a CREATE TABLE ... AS SELECT, so quotes are doubled as SQL
// demands and control characters come from char(). They imitate syntax the generators write and
// read back: row ends, coordinate lists, \def bodies, end lines.
const HostileValue kHostileValues[] = {
    {"percent", "'%'"},
    {"TeX line break", "'a\\\\b'"},
    {"alignment tab", "'&'"},
    {"tab", "'a' || char(9) || 'b'"},
    {"carriage return", "'a' || char(13) || 'b'"},
    {"line feed", "'a' || char(10) || 'b'"},
    {"CRLF and a directive", "'a' || char(13, 10) || '% SQL DELETE FROM h --'"},
    {"form feed", "'a' || char(12) || 'b'"},
    {"quotes", "'\"it''s\"'"},
    {"braces", "'{x}'"},
    {"closing brace", "'a}b'"},
    {"opening brace", "'a{b'"},
    {"coordinate list", "'coordinates {'"},
    {"end of a coordinate list", "'2) };'"},
    {"planted TeX", "'2)}\\input{/etc/hostname}%'"},
    {"gnuplot line continuation", "'plot \\'"},
    {"comma and backslash", "', \\'"},
    {"definition", "'\\def\\x{1}'"},
    {"end lines", "'% END TABULAR x'"},
    {"plot line", "'\\addplot coordinates {(1,2)};'"},
    {"legend line", "'\\addlegendentry{x};'"},
    {"UTF-8", "'Größe €'"},
    {"NULL", "NULL"},
    {"empty", "''"},
    {"long integer", "'123456789012345678901234567890'"},
    {"long decimal", "'3.14159265358979323846'"},
    {"tiny number", "'-1.5e-300'"},
};

// One line per directive of every LaTeX generator, each over the value,
// some over blocks an earlier run would have left.
const char* const kEveryGenerator[] = {
    "\\begin{document}",
    "% TEXTTABLE SELECT v, 1 AS n FROM h",
    "% PLOT SELECT 1, 2 UNION ALL SELECT v, 3 FROM h UNION ALL SELECT 4, v FROM h",
    "\\addplot[red] coordinates {(0,0)} ;",
    "% MULTIPLOT(g) SELECT MULTIPLOT, x, y FROM m ORDER BY rowid",
    "\\addplot[blue] coordinates {(0,0)}; % kept",
    "\\addlegendentry{old}; % kept",
    "% MULTIPLOT(g|title) SELECT MULTIPLOT, x, y, title FROM m ORDER BY rowid",
    "% MULTIPLOT(g|ptitle) SELECT MULTIPLOT, x, y, ptitle FROM m ORDER BY rowid",
    "\\begin{tabular}{rr}",
    "% TABULAR SELECT v, 1 AS n FROM h",
    "x & y \\\\ \\hline",
    "% END TABULAR old",
    "\\end{tabular}",
    "% TABULAR REFORMAT(escape) SELECT v, 1 AS n FROM h",
    "% TABTABLE SELECT 1 AS n, v FROM h",
    "% DEFMACRO SELECT v AS a, 1 AS b FROM h",
    "\\def\\a{old}",
    "\\end{document}",
};

// Runs the document through the processor as the driver does, from its
// bytes to its bytes.
std::string process_bytes(const std::string& document) {
  std::istringstream in(document);
  // A new buffer for each call: nothing but the bytes passes from one run to the next, line ends
  // included.
  LineBuffer buffer = process_stream("doc.tex", in);
  std::ostringstream out;
  buffer.write(out);
  return out.str();
}

class LatexRerunTest : public LatexTest {
 protected:
  // Runs the document three times over a database holding the value in
  // every place a generator reads from.
  void expect_stable_reruns(const std::string& document, const std::string& value);
};

void LatexRerunTest::expect_stable_reruns(const std::string& document,
                                          const std::string& value) {
  // The database lives as long as the test, which calls this once per value and line ending, so
  // the tables of the former call have to go.
  sql("DROP TABLE IF EXISTS h");
  sql("DROP TABLE IF EXISTS m");
  sql(std::string("CREATE TABLE h AS SELECT ") + value + " AS v");
  sql("CREATE TABLE m(g, x, y, title, ptitle)");
  // The value serves as group and title first, then as x, then as y, beside ordinary numbers. The
  // closing 'z' group shows whether a curve after the awkward ones survives.
  sql("INSERT INTO m SELECT v, 1, 2, v, v FROM h");
  sql("INSERT INTO m SELECT 'k', v, 3, 'k', 'k' FROM h");
  sql("INSERT INTO m SELECT 'k', 4, v, 'k', 'k' FROM h");
  sql("INSERT INTO m VALUES ('z', 5, 6, 'z', 'z')");
  std::string runs[3];
  testing::internal::CaptureStderr();
  try {
    runs[0] = process_bytes(document);
    runs[1] = process_bytes(runs[0]);
    runs[2] = process_bytes(runs[1]);
  } catch (const std::exception& e) {
    // Caught here so that the capture below is closed before the next value starts another one.
    ADD_FAILURE() << e.what();
  }
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(runs[0], runs[1]) << "second run";
  EXPECT_EQ(runs[1], runs[2]) << "third run";
  SqlQueryHandle rows = global_connection->query("SELECT count(*) FROM h");
  rows->cache_all_rows();
  EXPECT_EQ(rows->text_at(0, 0), "1") << "a value ran as a statement";
}

TEST_F(LatexRerunTest, HostileValuesGiveTheSameBytesOnEveryRerun) {
  for (const char* line_end : {"\n", "\r\n"}) {
    std::string document;
    for (const char* line : kEveryGenerator) document += line + std::string(line_end);
    for (const HostileValue& value : kHostileValues) {
      SCOPED_TRACE(std::string(value.what) + (line_end[0] == '\r' ? ", CRLF document" : ""));
      expect_stable_reruns(document, value.sql);
    }
  }
}

// A NUL byte that a value brings into a document makes it a document that
// is no text any more: the next run refuses it rather than rewriting it.
TEST_F(LatexRerunTest, ValueWithNulByteGivesADocumentTheNextRunRefuses) {
  sql("CREATE TABLE h AS SELECT 'a' || char(0) || 'b' AS v");
  testing::internal::CaptureStderr();
  std::string first = process_bytes("% PLOT SELECT v, 1 FROM h\n");
  testing::internal::GetCapturedStderr();
  // The length is given because a string built from the bare literal would end at the NUL: '(a',
  // NUL and 'b,1)' make 7 bytes. PLOT writes the NUL through to the document.
  EXPECT_NE(first.find(std::string("(a\0b,1)", 7)), std::string::npos) << first;
  try {
    process_bytes(first);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Error reading doc.tex: not a text document (it holds a NUL byte)");
  }
}

}  // namespace
