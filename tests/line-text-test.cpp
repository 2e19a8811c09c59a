/*
 * Checks that trimming takes only spaces off the ends, that line breaks turn into spaces, and that
 * a comment line is known by its first character after blanks.
 */
#include "line-text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(LineTextTest, TrimSpacesLeavesTabsAndInnerSpaces) {
  const struct {
    const char* text;
    const char* trimmed;
  } cases[] = {
      {"", ""},           {"   ", ""},           {" a b ", "a b"},
      {"\ta\t", "\ta\t"}, {" \t a \t ", "\t a \t"}, {"a", "a"},
  };
  for (const auto& c : cases) EXPECT_EQ(trim_spaces(c.text), c.trimmed) << '"' << c.text << '"';
}

TEST(LineTextTest, WithoutLineBreaksBlanksEachBreakOnItsOwn) {
  // "\r\n" is two characters, so it gives two spaces; tab and form feed stay.
  EXPECT_EQ(without_line_breaks("a\r\nb\nc\rd\t\f"), "a  b c d\t\f");
}

TEST(LineTextTest, CommentLineIsDecidedByTheFirstNonBlank) {
  const struct {
    const char* line;
    bool comment;
  } cases[] = {
      {"% x", true}, {" \t%", true},  {"a % x", false}, {"", false},
      {" \t", false}, {"\\%", false}, {"# x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_comment_line(c.line, '%'), c.comment) << c.line;
}

}  // namespace
