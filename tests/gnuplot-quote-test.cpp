#include "gnuplot-quote.h"

#include <string>

#include <gtest/gtest.h>

namespace {

TEST(GnuplotQuoteTest, LiteralsNeverEndEarlyNorBreakTheLine) {
  struct Case {
    const char* text;
    const char* double_quoted;  // escape_double_quoted
    const char* literal;        // quote_string
  } cases[] = {
      {"plain", "plain", "'plain'"},
      {"it's", "it's", "'it''s'"},
      {"a\"; system(\"id\"); #", "a\\042; system(\\042id\\042); #", "'a\"; system(\"id\"); #'"},
      {"back\\slash", "back\\\\slash", "'back\\slash'"},
      {"two\nlines'", "two\\nlines'", "\"two\\nlines'\""},
      {"cr\r", "cr\\r", "\"cr\\r\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(escape_double_quoted(c.text), c.double_quoted) << c.text;
    EXPECT_EQ(quote_string(c.text), c.literal) << c.text;
  }
}

}  // namespace
