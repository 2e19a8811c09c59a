/*
 * Checks how directives are read from comment lines in LaTeX and gnuplot documents, filtered by
 * selected ranges, and logged to stderr. The first tests hand read_directive a LineBuffer and
 * compare the parsed Directive, then cover the helpers that split arguments and find the end of an
 * old output block. ScanTest drives scan_directives with a callback that records what reaches it;
 * the result depends on the shared selected_ranges, which the fixture clears after a test. The
 * echo tests need no buffer: they capture stderr around calls with hand-built directives and
 * keywords.
 */
#include "directive-scan.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "connection.h"
#include "line-buffer.h"

namespace {

LineBuffer buffer_of(const std::vector<std::string>& lines) {
  LineBuffer buffer;
  buffer.lines = lines;
  return buffer;
}

// One row for read_directive started at index 0. When line is 0 the remaining fields are not
// compared.
struct GrammarCase {
  std::vector<std::string> lines;
  unsigned line;  // 0: no directive at line 0
  int indent;
  // The directive without its marks: one space after the opening mark and the trailing blanks are
  // gone, while continuation text is joined on without an added space.
  std::string text;
  // Leading run of capitals and hyphens. In "sql select 1" that run is empty, and the character
  // dropped after it is the "s", which leaves "ql select 1" as the argument.
  std::string keyword;
  std::string argument;
};

// The number of marks picks the continuation rule: '%' stands alone, '%%' goes on over lines with
// '%%', and '%%%' goes on over lines with at least one '%'. In the four-line row the continuations
// lose one '%' each, so "%% b", "%%%c" and "%d" add "% b", "%%c" and "d" to "SQL SELECT a".
TEST(DirectiveScanTest, ReadsLatexDirectivesAndContinuations) {
  const GrammarCase cases[] = {
      {{"% SQL SELECT 1"}, 1, 0, "SQL SELECT 1", "SQL", "SELECT 1"},
      {{"no directive"}, 0, 0, "", "", ""},
      {{""}, 0, 0, "", "", ""},
      {{"  \t"}, 0, 0, "", "", ""},
      {{"x % SQL SELECT 1"}, 0, 0, "", "", ""},
      // Blanks of either kind count one each.
      {{" \t% SQL SELECT 1  "}, 1, 2, "SQL SELECT 1", "SQL", "SELECT 1"},
      {{"%% SQL SELECT a,", "%%   b FROM t"}, 2, 0, "SQL SELECT a,   b FROM t", "SQL",
       "SELECT a,   b FROM t"},
      {{"%% SQL SELECT a,", "%%b FROM t"}, 2, 0, "SQL SELECT a,b FROM t", "SQL",
       "SELECT a,b FROM t"},
      {{"%% SQL SELECT a", "%%FROM t"}, 2, 0, "SQL SELECT aFROM t", "SQL", "SELECT aFROM t"},
      // A one-percent line does not continue a '%%' directive.
      {{"%% SQL SELECT a", "% FROM t"}, 1, 0, "SQL SELECT a", "SQL", "SELECT a"},
      {{"%%% SQL SELECT a", "% FROM t"}, 2, 0, "SQL SELECT a FROM t", "SQL",
       "SELECT a FROM t"},
      // Under '%%%' everything after the first '%' is appended.
      {{"%%% SQL SELECT a", "%% b", "%%%c", "%d"}, 4, 0, "SQL SELECT a% b%%cd", "SQL",
       "SELECT a% b%%cd"},
      // Continuations need exactly the first line's indentation.
      {{"  %% SQL SELECT a", "\t %% b", "   %% c"}, 2, 2, "SQL SELECT a b", "SQL",
       "SELECT a b"},
      {{"  %% SQL SELECT a", " %% b"}, 1, 2, "SQL SELECT a", "SQL", "SELECT a"},
      {{"  %%% SQL SELECT a", "% b"}, 1, 2, "SQL SELECT a", "SQL", "SELECT a"},
      // A tab after the mark is kept, so the keyword is empty.
      {{"%\tSQL SELECT 1"}, 1, 0, "\tSQL SELECT 1", "", "SQL SELECT 1"},
      // The one character after the keyword is dropped, whatever it is.
      {{"% SQL\tSELECT 1"}, 1, 0, "SQL\tSELECT 1", "SQL", "SELECT 1"},
      {{"% SQL  SELECT 1"}, 1, 0, "SQL  SELECT 1", "SQL", " SELECT 1"},
      {{"% SQLX SELECT 1"}, 1, 0, "SQLX SELECT 1", "SQLX", "SELECT 1"},
      {{"% sql select 1"}, 1, 0, "sql select 1", "", "ql select 1"},
      {{"% IMPORT-DATA -T t a.log"}, 1, 0, "IMPORT-DATA -T t a.log", "IMPORT-DATA",
       "-T t a.log"},
      // A directive that ends with its keyword has an empty argument.
      {{"% SQL"}, 1, 0, "SQL", "SQL", ""},
      {{"% SQL "}, 1, 0, "SQL", "SQL", ""},
      {{"%"}, 1, 0, "", "", ""},
      {{"%%"}, 1, 0, "", "", ""},
      {{"%%%"}, 1, 0, "", "", ""},
      {{"%    "}, 1, 0, "", "", ""},
  };
  for (const GrammarCase& c : cases) {
    const LineBuffer buffer = buffer_of(c.lines);
    Directive d;
    const bool found = read_directive(buffer, 0, kLatexComments, &d);
    // A wrong answer here ends the test, since comparing the fields of d would say nothing when
    // found itself is wrong.
    ASSERT_EQ(found, c.line != 0) << c.lines[0];
    if (!found) continue;
    EXPECT_EQ(d.line, c.line) << c.lines[0];
    EXPECT_EQ(d.indent, c.indent) << c.lines[0];
    EXPECT_EQ(d.text, c.text) << c.lines[0];
    EXPECT_EQ(d.keyword, c.keyword) << c.lines[0];
    EXPECT_EQ(d.argument, c.argument) << c.lines[0];
  }
}

TEST(DirectiveScanTest, GnuplotStyleUsesHashMarks) {
  const LineBuffer buffer =
      buffer_of({"### SQL SELECT a", "# PLOT SELECT 1", "% x", "## y", "#z"});
  Directive d;
  ASSERT_TRUE(read_directive(buffer, 0, kGnuplotComments, &d));
  EXPECT_EQ(d.text, "SQL SELECT a PLOT SELECT 1");
  EXPECT_EQ(d.line, 2u);
  EXPECT_FALSE(read_directive(buffer, 2, kGnuplotComments, &d));
  ASSERT_TRUE(read_directive(buffer, 3, kGnuplotComments, &d));
  EXPECT_EQ(d.text, "y");
  EXPECT_EQ(d.line, 4u);
}

// Spaces, tabs, CRs and LFs separate words, and a run of them counts as one separator, so no empty
// words appear. Quotes have no meaning here: "b c" in quotes is cut at its blank and the quote
// marks stay in the words.
TEST(DirectiveScanTest, SplitsImportArgumentsAtRunsOfSeparators) {
  EXPECT_EQ(split_import_arguments("IMPORT-DATA  -T\tresults  a.log"),
            (std::vector<std::string>{"IMPORT-DATA", "-T", "results", "a.log"}));
  EXPECT_EQ(split_import_arguments(" \r\n\t a \"b c\"\r\n"),
            (std::vector<std::string>{"a", "\"b", "c\""}));
  EXPECT_EQ(split_import_arguments(" \t "), std::vector<std::string>{});
  EXPECT_EQ(split_import_arguments(""), std::vector<std::string>{});
}

// Unlike import arguments, empty names count: "algo,,size" gives three groups and ",algo" gives
// two. A comma at the end adds none, though. Spaces around a name are trimmed but a tab is kept.
TEST(DirectiveScanTest, SplitsMultiplotGroupLists) {
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"algo", {"algo"}},
      {" algo , size ", {"algo", "size"}},
      {"algo,,size", {"algo", "", "size"}},
      {",algo", {"", "algo"}},
      {"algo,", {"algo"}},
      {" ", {""}},
      {"\tx", {"\tx"}},
  };
  for (const auto& c : cases) EXPECT_EQ(split_multiplot_groups(c.first), c.second) << c.first;
}

// The search starts at index 1, just below the directive. If the first comment line from there on
// is the end mark, the old block reaches through it; in the first row the mark is at index 4, so
// the result is 5. If another comment comes first, or none at all, the result is the start index,
// meaning there is no old block and the lines "a" and "b" belong to the document.
TEST(DirectiveScanTest, FirstCommentLineDecidesTheOldBlock) {
  struct Case {
    std::vector<std::string> lines;
    int end;
  };
  const Case cases[] = {
      {{"% X", "a", "", "  \t", "  % END TEXTTABLE q", "after"}, 5},
      {{"% X", "%END TEXTTABLE"}, 2},
      {{"% X", "% END TEXTTABLEx trailing"}, 2},  // a prefix is enough
      {{"% X", "a", "% note", "% END TEXTTABLE q"}, 1},
      {{"% X", "a", "b"}, 1},
      {{"% X"}, 1},
      {{"% X", "%\tEND TEXTTABLE q"}, 1},  // tabs are not trimmed
      {{"% X", "% END TABULAR q"}, 1},
  };
  for (const Case& c : cases) {
    const LineBuffer buffer = buffer_of(c.lines);
    EXPECT_EQ(find_block_end(buffer, 1, '%', "END TEXTTABLE"), c.end) << c.lines.back();
  }
}

// Runs the scan, recording the texts dispatched and the stderr log.
class ScanTest : public ::testing::Test {
 protected:
  // selected_ranges is a global, so a selection left behind would switch off directives in later
  // tests.
  void TearDown() override { selected_ranges.clear(); }

  // Returns the stderr log and leaves the other results in dispatched and stopped. A directive
  // whose keyword equals stop_at is recorded first and then ends the scan.
  std::string scan(const std::vector<std::string>& lines, const CommentStyle& style,
                   const std::string& stop_at = "") {
    LineBuffer buffer = buffer_of(lines);
    // A test may scan several times, so dispatched describes the latest scan alone.
    dispatched.clear();
    testing::internal::CaptureStderr();
    stopped = scan_directives(buffer, style, [&](const Directive& d) {
      dispatched.push_back(d.text);
      // The callback returns true to go on and false to stop, the opposite sense of the value
      // scan_directives returns.
      return d.keyword != stop_at;
    });
    return testing::internal::GetCapturedStderr();
  }

  std::vector<std::string> dispatched;
  bool stopped = false;
};

// With no range selected the flag plays no part: directives run inside and outside the marks.
// RANGE lines are consumed without reaching the callback, even those lacking a word or a name.
TEST_F(ScanTest, WithoutRangesEverythingRunsAndRangeIsSilent) {
  const std::string log = scan({"% SQL a", "% RANGE BEGIN a", "% SQL b", "% RANGE END a",
                                "% RANGE", "% RANGE BEGIN", "% SQL c"},
                               kLatexComments);
  EXPECT_EQ(log, "");
  EXPECT_EQ(dispatched, (std::vector<std::string>{"SQL a", "SQL b", "SQL c"}));
  EXPECT_FALSE(stopped);
}

TEST_F(ScanTest, SelectedRangesSwitchOneSharedFlag) {
  selected_ranges = {"a", "b"};
  const std::string log =
      scan({"% SQL before", "% RANGE BEGIN c", "% SQL in c", "% RANGE BEGIN a", "% SQL in a",
            "% RANGE END b", "% SQL after b", "%% RANGE BEGIN", "%% b", "% SQL in b",
            "% RANGE END", "% RANGE END a", "% SQL last"},
           kLatexComments);
  EXPECT_EQ(dispatched, (std::vector<std::string>{"SQL in a", "SQL in b"}));
  EXPECT_EQ(log,
            "4 % RANGE BEGIN a\n"
            "6 % RANGE END b\n"
            "9 % RANGE BEGIN b\n"
            "12 % RANGE END a\n");
}

// The word after RANGE is reported when it is neither BEGIN nor END, with extra blanks before it
// skipped.
TEST_F(ScanTest, UnknownRangeWordIsReportedActiveOrNot) {
  EXPECT_EQ(scan({"% RANGE START a"}, kLatexComments),
            "? maybe unknown keywords RANGE START\n");
  selected_ranges = {"a"};
  EXPECT_EQ(scan({"# RANGE  -- OPEN a"}, kGnuplotComments),
            "? maybe unknown keywords RANGE --\n");
  // Names are compared exactly, not by prefix or case.
  EXPECT_EQ(scan({"% RANGE BEGIN A", "% RANGE BEGIN a b", "% SQL x"}, kLatexComments), "");
  // Looks at the third scan: "A" and "a b" both differ from the selected "a", so "SQL x" stays
  // switched off.
  EXPECT_TRUE(dispatched.empty());
}

TEST_F(ScanTest, DispatchCanStopTheScan) {
  scan({"# SQL a", "# CONNECT x", "# SQL b"}, kGnuplotComments, "CONNECT");
  EXPECT_TRUE(stopped);
  EXPECT_EQ(dispatched, (std::vector<std::string>{"SQL a", "CONNECT x"}));
}

// A skipped directive still consumes its continuation lines. Here '%%%' takes in "% RANGE BEGIN a"
// as text, so the range does not open and "SQL y" is skipped too.
TEST_F(ScanTest, ContinuationLinesAreTakenWhileInactive) {
  selected_ranges = {"a"};
  scan({"%%% SQL x", "% RANGE BEGIN a", "% SQL y"}, kLatexComments);
  EXPECT_EQ(dispatched, (std::vector<std::string>{}));
}

// The style decides the prefix, "12 % " for LaTeX and "3# " for gnuplot, and the indent of 2 in
// the second row is not reproduced. The mask is eight asterisks whatever the length, so the log
// does not reveal how long a password is. In the last row both words before host= are masked.
TEST(DirectiveEchoTest, EchoesLastLineNumberAndMasksPasswords) {
  struct Case {
    Directive directive;
    const CommentStyle* style;
    std::string expected;
  };
  const Case cases[] = {
      {{12, 0, "SQL SELECT 1", "SQL", "SELECT 1"}, &kLatexComments, "12 % SQL SELECT 1\n"},
      {{3, 2, "PLOT q", "PLOT", "q"}, &kGnuplotComments, "3# PLOT q\n"},
      {{1, 0, "CONNECT pg:host=h password=secret", "CONNECT", "pg:host=h password=secret"},
       &kLatexComments, "1 % CONNECT pg:host=h password=********\n"},
      {{4, 0, "IMPORT-DATA -D pg:password=secret t a.log", "IMPORT-DATA",
        "-D pg:password=secret t a.log"},
       &kGnuplotComments, "4# IMPORT-DATA -D pg:password=******** t a.log\n"},
      // Passwords as libpq reads them: a percent-encoded key, a URI after
      // the type word, an -D=... argument.
      {{2, 0, "CONNECT postgresql:///d?pass%77ord=hunter2", "CONNECT",
        "postgresql:///d?pass%77ord=hunter2"},
       &kLatexComments, "2 % CONNECT postgresql:///d?pass%77ord=********\n"},
      {{2, 0, "CONNECT postgresql://me:hun%74er2@/d", "CONNECT", "postgresql://me:hun%74er2@/d"},
       &kLatexComments, "2 % CONNECT postgresql://me:********@/d\n"},
      {{5, 0, "IMPORT-DATA -D=postgres:///d?%70assword=s3cret t a.log", "IMPORT-DATA",
        "-D=postgres:///d?%70assword=s3cret t a.log"},
       &kGnuplotComments, "5# IMPORT-DATA -D=postgres:///d?%70assword=******** t a.log\n"},
      {{6, 0, "CONNECT pg:password=my secret host=h", "CONNECT", "pg:password=my secret host=h"},
       &kLatexComments, "6 % CONNECT pg:password=******** ******** host=h\n"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    echo_directive(c.directive, *c.style);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expected);
  }
}

// Reporting begins at four characters: END is silent and FROM is not. "----" is long enough but
// starts with a dash, while a dash further in, as in "A-B_", does not silence the report.
TEST(DirectiveEchoTest, ReportsOnlyLongKeywordsNotStartingWithDash) {
  const std::pair<std::string, std::string> cases[] = {
      {"NOTICE", "? maybe unknown keyword NOTICE\n"},
      {"FROM", "? maybe unknown keyword FROM\n"},
      {"END", ""},
      {"", ""},
      {"----", ""},
      {"A-B_", "? maybe unknown keyword A-B_\n"},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    report_unknown_keyword(c.first);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.second) << c.first;
  }
}

}  // namespace
