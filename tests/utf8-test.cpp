// The UTF-8 character rules of the string functions.
#include "utf8.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace {

const unsigned char* bytesOf(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.c_str());
}

// UTF-8 of a code point, the well-formed way.
std::string encode(uint32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

TEST(Utf8Test, ExtraBytesFollowTheFirstByte) {
  for (int b = 0; b < 256; ++b) {
    int want = b < 0x80 ? 0 : b < 0xC0 ? 4 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : b < 0xF8 ? 3 : 4;
    EXPECT_EQ(want, utf8ExtraBytes[b]) << b;
  }
}

TEST(Utf8Test, ReadGivesTheCodePointOrTheReplacement) {
  const uint32_t kBad = kUtf8Replacement;
  const struct {
    const char* bytes;
    uint32_t want;
  } cases[] = {
      {"", 0}, {"A", 0x41}, {"\x7F", 0x7F}, {"A\xC3", 0x41},
      {"\xC2\x80", 0x80}, {"\xC3\xA9", 0xE9}, {"\xDF\xBF", 0x7FF},
      {"\xE0\xA0\x80", 0x800}, {"\xE2\x82\xAC", 0x20AC}, {"\xED\x9F\xBF", 0xD7FF},
      {"\xEE\x80\x80", 0xE000}, {"\xEF\xBF\xBC", 0xFFFC}, {"\xEF\xBF\xBD", 0xFFFD},
      {"\xF0\x90\x80\x80", 0x10000}, {"\xF0\x9F\x98\x80", 0x1F600},
      {"\xF4\x8F\xBF\xBF", 0x10FFFF}, {"\xF7\xBF\xBF\xBF", 0x1FFFFF},
      // Over-long forms.
      {"\xC0\x80", kBad}, {"\xC1\xBF", kBad}, {"\xE0\x80\xAF", kBad},
      {"\xE0\x9F\xBF", kBad}, {"\xF0\x80\x80\x80", kBad}, {"\xF0\x8F\xBF\xBF", kBad},
      // Surrogates and the two non-characters.
      {"\xED\xA0\x80", kBad}, {"\xED\xBF\xBF", kBad},
      {"\xEF\xBF\xBE", kBad}, {"\xEF\xBF\xBF", kBad},
      // Stray continuation bytes and bytes that never start a character.
      {"\x80", kBad}, {"\xBF\x80", kBad}, {"\xF8\x88\x80\x80\x80", kBad}, {"\xFF", kBad},
      // Cut short by the end of the text.
      {"\xC3", kBad}, {"\xE2", kBad}, {"\xE2\x82", kBad}, {"\xF0\x9F\x98", kBad},
      // The following bytes are taken as they come.
      {"\xC3" "A", 0x81},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.want, readUtf8Char(reinterpret_cast<const unsigned char*>(c.bytes)))
        << testing::PrintToString(std::string(c.bytes));
  }
}

TEST(Utf8Test, SkipEndsAtTheFirstByteThatIsNoContinuation) {
  const struct {
    const char* bytes;
    long want;
  } cases[] = {
      {"", 0}, {"a", 1}, {"ab", 1}, {"\xC3\xA9x", 2}, {"\xE2\x82\xAC", 3},
      {"\xF0\x9F\x98\x80", 4}, {"\xC3", 1}, {"\xC3" "A", 1}, {"\xE2\x82", 2},
      {"\x80\x80" "a", 2}, {"a\x80\x80", 3}, {"\xF8\x88\x80\x80\x80", 5},
  };
  for (const auto& c : cases) {
    const unsigned char* z = reinterpret_cast<const unsigned char*>(c.bytes);
    EXPECT_EQ(c.want, skipUtf8Char(z) - z)
        << testing::PrintToString(std::string(c.bytes));
  }
}

TEST(Utf8Test, CharLenStepsByTheAnnouncedCount) {
  const struct {
    const char* bytes;
    int limit;
    int want;
  } cases[] = {
      {"", -1, 0}, {"abc", -1, 3}, {"h\xC3\xA9llo", -1, 5},
      {"\xE2\x82\xAC\xF0\x9F\x98\x80", -1, 2},
      // A stray continuation byte announces four more.
      {"\x80" "abcd", -1, 1}, {"\x80" "abcde", -1, 2}, {"a\xF8" "bcdef", -1, 3},
      // The step ends at the NUL; the cut character counts.
      {"\x80" "ab", -1, 1}, {"\xC3", -1, 1}, {"a\xE2\x82", -1, 2},
      // Unlike skipping, the announced count takes in a non-continuation.
      {"\xC3" "AB", -1, 2},
      {"abc", 0, 0}, {"abc", 2, 2}, {"h\xC3\xA9llo", 3, 2}, {"abc", 10, 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.want, sqlite3Utf8CharLen(c.bytes, c.limit))
        << testing::PrintToString(std::string(c.bytes)) << " limit " << c.limit;
  }
}

TEST(Utf8DeathTest, CharLenAssertsWhenACharacterRunsPastTheLimit) {
  EXPECT_DEATH(sqlite3Utf8CharLen("\xC3\xA9", 1),
               "src/sqlite-functions:[0-9]+ int sqlite3Utf8CharLen\\(const "
               "char\\*, int\\): Assertion 'z<=zTerm' failed!");
}

// On well-formed text the two ways of stepping agree and reading gives
// back every code point but the two non-characters.
TEST(Utf8Test, WellFormedTextRoundTrips) {
  for (uint32_t c = 1; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    std::string s = encode(c);
    const unsigned char* z = bytesOf(s);
    uint32_t want = (c == 0xFFFE || c == 0xFFFF) ? kUtf8Replacement : c;
    ASSERT_EQ(want, readUtf8Char(z)) << c;
    ASSERT_EQ(static_cast<long>(s.size()), skipUtf8Char(z) - z) << c;
    ASSERT_EQ(1, sqlite3Utf8CharLen(s.c_str(), -1)) << c;
  }
}

// Every rule on short byte strings of every kind, each in a heap block of
// exactly its size so that the sanitizer catches a read past the NUL.
// Reading never gives 0 before the end, which would cut a text short.
void checkExactBlock(const unsigned char* bytes, size_t size) {
  std::unique_ptr<unsigned char[]> block(new unsigned char[size + 1]);
  std::memcpy(block.get(), bytes, size);
  block[size] = 0;
  const unsigned char* z = block.get();
  const size_t length = std::strlen(reinterpret_cast<const char*>(z));
  size_t steps = 0;
  for (const unsigned char* p = z; *p != 0; p = skipUtf8Char(p)) {
    ASSERT_NE(0u, readUtf8Char(p));
    ASSERT_LE(skipUtf8Char(p), z + length);
    ++steps;
  }
  ASSERT_EQ(0u, readUtf8Char(z + length));
  ASSERT_EQ(z + length, skipUtf8Char(z + length));
  const char* text = reinterpret_cast<const char*>(z);
  int count = sqlite3Utf8CharLen(text, -1);
  ASSERT_LE(count, static_cast<int>(length));
  ASSERT_EQ(length == 0, count == 0);
  ASSERT_EQ(count, sqlite3Utf8CharLen(text, static_cast<int>(length)));
  ASSERT_LE(steps, length);
}

TEST(Utf8Test, NothingReadsPastTheEndOfMalformedText) {
  const unsigned char thirds[] = {0x00, 0x41, 0x80, 0xBF, 0xC3, 0xF8};
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      for (unsigned char c : thirds) {
        const unsigned char bytes[] = {static_cast<unsigned char>(a),
                                       static_cast<unsigned char>(b), c, 0x80};
        for (size_t size = 1; size <= sizeof bytes; ++size) {
          checkExactBlock(bytes, size);
          if (testing::Test::HasFatalFailure()) {
            FAIL() << "bytes " << a << " " << b << " " << int(c) << " size " << size;
          }
        }
      }
    }
  }
}

}  // namespace
