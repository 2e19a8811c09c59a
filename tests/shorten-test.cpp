#include "shorten.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct Case {
  std::string input;
  std::string expected;
};

TEST(ShortenForCommentTest, KeepsHeadAndClosesOpenBrackets) {
  const std::string a76(76, 'a');
  const std::string a100(100, 'a');
  std::string paren20 = a100;
  paren20[19] = '(';
  const Case cases[] = {
      {"", ""},
      {std::string(80, 'a'), std::string(80, 'a')},
      {a100, std::string(77, 'a') + "..."},
      {paren20, paren20.substr(0, 76) + "...)"},
      // An opening bracket as the last kept character makes 81 characters.
      {a76 + "(" + a100, a76 + "(...)"},
      // Innermost bracket is closed first.
      {std::string(10, 'a') + "{[(" + a100, std::string(10, 'a') + "{[(" +
                                                std::string(61, 'a') + "...)]}"},
      // Closed brackets owe nothing; a stray closer is copied as it is.
      {"f(x) ) " + a100, "f(x) ) " + std::string(70, 'a') + "..."},
      // A closer that does not match the innermost opener settles nothing.
      {"([)" + a100, "([)" + std::string(72, 'a') + "...])"},
  };
  for (const Case& c : cases) {
    const std::string result = shorten_for_comment(c.input);
    EXPECT_EQ(result, c.expected) << c.input;
    if (c.input.size() > 80) {
      EXPECT_GE(result.size(), 80u) << c.input;
      EXPECT_LE(result.size(), 81u) << c.input;
    }
  }
}

// The cut after 77 bytes (76 with an owed closer) falls at every byte of a
// two-, three- and four-byte character in turn; a split character is left
// out whole, a whole one kept.
TEST(ShortenForCommentTest, NeverSplitsAUtf8Character) {
  const std::string a100(100, 'a');
  struct Utf8Case {
    std::string head;       // the text before the character
    std::string character;  // UTF-8
    std::string closers;    // what the shortened text owes
  };
  std::vector<Utf8Case> cases;
  for (const std::string character : {"\xc3\xa9", "\xe2\x9c\x93", "\xf0\x9f\x98\x80"}) {
    for (size_t before = 74; before <= 77; ++before) {
      cases.push_back({std::string(before, 'a'), character, ""});
      cases.push_back({"(" + std::string(before - 1, 'a'), character, ")"});
    }
  }
  for (const Utf8Case& c : cases) {
    const std::string text = c.head + c.character + a100;
    const size_t keep = 77 - c.closers.size();
    std::string expected_head = text.substr(0, keep);
    if (c.head.size() < keep && c.head.size() + c.character.size() > keep) expected_head = c.head;
    EXPECT_EQ(shorten_for_comment(text), expected_head + "..." + c.closers)
        << c.head.size() << " bytes before " << c.character.size() << "-byte character";
  }
}

TEST(ShortenNumberTest, LongNumbersGetSixSignificantDigits) {
  const Case cases[] = {
      {"1.234567", "1.234567"},
      {"3.14159265", "3.14159"},
      {"1.23456789e9", "1.23457e+09"},
      {"1.0000000e8", "1e+08"},
      {"0.000012345", "1.2345e-05"},
      {"-0.5000001", "-0.5"},
      {"  1.2345678", "1.23457"},
      {"123456789", "1.23457e+08"},
      {"100000.0001", "100000"},
      {"+2.50000000", "2.5"},
  };
  for (const Case& c : cases) EXPECT_EQ(shorten_number(c.input), c.expected) << c.input;
}

TEST(ShortenNumberTest, TextsThatAreNotWholeNumbersStay) {
  const char* const cases[] = {
      "1.2345678 ",   // the reading stops before the blank
      "12-34-56-78",  // characters after the number
      "1.2345678e",   // exponent letter without digits
      "          ",   // blanks only
      "not a number",
      "0x1A2B3C4D5",
      "infinity-and",
      "1e99999999",   // out of range
      "12345678",     // eight characters are never touched
      "",
  };
  for (const char* text : cases) EXPECT_EQ(shorten_number(text), text) << text;
}

}  // namespace
