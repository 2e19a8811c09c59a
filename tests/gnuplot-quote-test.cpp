#include "gnuplot-quote.h"

#include <string>

#include <gtest/gtest.h>

namespace {

TEST(GnuplotQuoteTest, LiteralsNeverEndEarlyNorBreakTheLine) {
  struct Case {
    std::string text;
    const char* double_quoted;  // escape_double_quoted
    const char* literal;        // quote_string
  } cases[] = {
      {"plain", "plain", "'plain'"},
      {"it's", "it's", "'it''s'"},
      {"a\"; system(\"id\"); #", "a\\042; system(\\042id\\042); #", "'a\"; system(\"id\"); #'"},
      {"back\\slash", "back\\\\slash", "'back\\slash'"},
      {"two\nlines'", "two\\nlines'", "\"two\\nlines'\""},
      {"cr\r", "cr\\r", "\"cr\\r\""},
      // gnuplot runs a backquoted text inside double quotes, not inside
      // single quotes.
      {"heap`touch pwned`", "heap\\140touch pwned\\140", "'heap`touch pwned`'"},
      {"`a`\n`b`", "\\140a\\140\\n\\140b\\140", "\"\\140a\\140\\n\\140b\\140\""},
      // A raw NUL ends gnuplot's line.
      {std::string("a\0b", 3), "a\\000b", "\"a\\000b\""},
      // gnuplot misreads a single-quoted literal whose text begins with a
      // single quote or holds two in a row.
      {"'a", "'a", "\"'a\""},
      {"a''b", "a''b", "\"a''b\""},
      {"a'b'", "a'b'", "'a''b'''"},
      // Characters gnuplot reads as they are inside both kinds of quotes.
      {"@m $m ${m} #; !x %d \t\f\v~{}^_&", "@m $m ${m} #; !x %d \t\f\v~{}^_&",
       "'@m $m ${m} #; !x %d \t\f\v~{}^_&'"},
      {"\xc3\xa4\xff", "\xc3\xa4\xff", "'\xc3\xa4\xff'"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(escape_double_quoted(c.text), c.double_quoted) << c.text;
    EXPECT_EQ(quote_string(c.text), c.literal) << c.text;
  }
}

TEST(GnuplotQuoteTest, FileNamesAreSingleQuotedAndNeverACommand) {
  struct Case {
    const char* name;
    const char* literal;
  } cases[] = {
      {"fig-data.txt", "'fig-data.txt'"},
      {"plots/fig-data.txt", "'plots/fig-data.txt'"},
      {"it's-data.txt", "'it''s-data.txt'"},
      {"fig'`touch x`'-data.txt", "'fig''`touch x`''-data.txt'"},
      {"a\"b-data.txt", "'a\"b-data.txt'"},
      // gnuplot reads a leading '<' as a shell command, '$' as a datablock
      // and "~/" as the home directory; "./" names the same file.
      {"<touch x-data.txt", "'./<touch x-data.txt'"},
      {"$x-data.txt", "'./$x-data.txt'"},
      {"~/x-data.txt", "'./~/x-data.txt'"},
      {"'x-data.txt", "'./''x-data.txt'"},
      {"x<y-data.txt", "'x<y-data.txt'"},
  };
  for (const Case& c : cases) EXPECT_EQ(quote_file_name(c.name), c.literal) << c.name;
}

}  // namespace
