// The string functions of the SQL function library, run through SQL on a
// plain in-memory connection.
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sqlite-eval-helper.h"
#include "sqlite-functions-internal.h"

namespace {

// What the first cell of a query was, with a text's exact bytes.
struct Cell {
  int type = SQLITE_NULL;
  std::string bytes;
  int64_t integer = 0;
  std::string error;  // non-empty when the statement failed
};

// An expected cell: built with TextIs, IntIs, NullIs or FailsWith.
struct Want {
  int type;
  std::string bytes;
  int64_t integer;
  std::string error;
};

Want TextIs(const std::string& bytes) { return {SQLITE_TEXT, bytes, 0, ""}; }
Want IntIs(int64_t v) { return {SQLITE_INTEGER, "", v, ""}; }
Want NullIs() { return {SQLITE_NULL, "", 0, ""}; }
Want FailsWith(const std::string& message) { return {SQLITE_NULL, "", 0, message}; }

const char kDomainError[] = "domain error";
const char kNoMemory[] = "out of memory";
const char kTooBig[] = "string or blob too big";

std::string columnBytes(sqlite3_stmt* stmt, int column) {
  const void* data = sqlite3_column_blob(stmt, column);
  int size = sqlite3_column_bytes(stmt, column);
  if (data == nullptr) return std::string();
  return std::string(static_cast<const char*>(data), static_cast<size_t>(size));
}

struct Case {
  const char* expression;
  Want want;
};

class StringFunctionsTest : public SqliteFunctionsFixture {
 protected:
  Cell eval(const std::string& expression) {
    Cell cell;
    sqlite3_stmt* stmt = nullptr;
    std::string sql = "SELECT " + expression;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      cell.error = "prepare: " + std::string(sqlite3_errmsg(db_));
      return cell;
    }
    int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
      cell.type = sqlite3_column_type(stmt, 0);
      cell.integer = sqlite3_column_int64(stmt, 0);
      cell.bytes = columnBytes(stmt, 0);
    } else if (rc != SQLITE_DONE) {
      cell.error = sqlite3_errmsg(db_);
    }
    sqlite3_finalize(stmt);
    return cell;
  }

  void expectCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.expression);
      Cell got = eval(c.expression);
      EXPECT_EQ(c.want.error, got.error);
      if (!c.want.error.empty()) continue;
      ASSERT_EQ(c.want.type, got.type);
      if (c.want.type == SQLITE_TEXT) {
        EXPECT_EQ(c.want.bytes, got.bytes);
      } else if (c.want.type == SQLITE_INTEGER) {
        EXPECT_EQ(c.want.integer, got.integer);
      }
    }
  }
};

TEST_F(StringFunctionsTest, Replicate) {
  expectCases({
      {"replicate('ab', 3)", TextIs("ababab")},
      {"replicate('ab', 1)", TextIs("ab")},
      {"replicate('ab', 0)", TextIs("")},
      {"replicate('ab', NULL)", TextIs("")},
      {"replicate('', 5)", TextIs("")},
      {"replicate('é', 2)", TextIs("éé")},
      {"replicate(12, 2)", TextIs("1212")},
      {"replicate(1.5, 2)", TextIs("1.51.5")},
      {"replicate('ab', '2x')", TextIs("abab")},
      {"replicate(NULL, 3)", NullIs()},
      {"replicate(NULL, -1)", NullIs()},
      {"replicate('ab', -1)", FailsWith(kDomainError)},
      {"replicate('', -9223372036854775808)", FailsWith(kDomainError)},
  });
}

TEST_F(StringFunctionsTest, Charindex) {
  expectCases({
      {"charindex('b', 'abcb')", IntIs(2)},
      {"charindex('b', 'abcb', 3)", IntIs(4)},
      {"charindex('b', 'abcb', 2)", IntIs(2)},
      {"charindex('b', 'abcb', 0)", IntIs(2)},
      {"charindex('b', 'abcb', -5)", IntIs(2)},
      {"charindex('b', 'abcb', NULL)", IntIs(2)},
      {"charindex('b', 'abcb', 4)", IntIs(4)},
      {"charindex('b', 'abcb', 5)", IntIs(0)},
      {"charindex('b', 'abc', 10)", IntIs(0)},
      {"charindex('b', 'abcb', -2147483648)", IntIs(2)},
      {"charindex('b', 'abcb', 2147483647)", IntIs(0)},
      {"charindex('', 'abc')", IntIs(0)},
      {"charindex('', '')", IntIs(0)},
      {"charindex('x', 'abc')", IntIs(0)},
      {"charindex('a', '')", IntIs(0)},
      {"charindex('bc', 'abcd')", IntIs(2)},
      {"charindex('cb', 'abcd')", IntIs(0)},
      {"charindex('abcd', 'abc')", IntIs(0)},
      // A partial match does not hide a full one that overlaps it.
      {"charindex('aab', 'aaab')", IntIs(2)},
      {"charindex('é', 'aéb')", IntIs(2)},
      {"charindex('b', 'ééb')", IntIs(3)},
      {"charindex('éb', 'aééb', 3)", IntIs(3)},
      {"charindex('€', 'x€y')", IntIs(2)},
      {"charindex(2, 12321, 3)", IntIs(4)},
      {"charindex(NULL, 'abc')", NullIs()},
      {"charindex('a', NULL)", NullIs()},
      {"charindex(NULL, 'abc', 1)", NullIs()},
      {"charindex('', NULL)", NullIs()},
  });
}

TEST_F(StringFunctionsTest, LeftstrAndRightstr) {
  expectCases({
      {"leftstr('héllo', 2)", TextIs("hé")},
      {"leftstr('héllo', 1)", TextIs("h")},
      {"leftstr('abc', 10)", TextIs("abc")},
      {"leftstr('abc', 3)", TextIs("abc")},
      {"leftstr('abc', 0)", TextIs("")},
      {"leftstr('abc', -1)", TextIs("")},
      {"leftstr('abc', -2147483648)", TextIs("")},
      {"leftstr('abc', 2147483647)", TextIs("abc")},
      {"leftstr('', 2)", TextIs("")},
      {"leftstr(12345, '2')", TextIs("12")},
      {"leftstr(NULL, 2)", NullIs()},
      {"leftstr('abc', NULL)", NullIs()},
      {"rightstr('héllo', 4)", TextIs("éllo")},
      {"rightstr('héllo', 1)", TextIs("o")},
      {"rightstr('aé', 1)", TextIs("é")},
      {"rightstr('abc', 10)", TextIs("abc")},
      {"rightstr('abc', 3)", TextIs("abc")},
      {"rightstr('abc', 0)", TextIs("")},
      {"rightstr('abc', -2)", TextIs("")},
      {"rightstr('abc', -2147483648)", TextIs("")},
      {"rightstr('abc', 2147483647)", TextIs("abc")},
      {"rightstr('', 1)", TextIs("")},
      {"rightstr(12345, 2)", TextIs("45")},
      {"rightstr(NULL, 2)", NullIs()},
      {"rightstr('abc', NULL)", NullIs()},
  });
}

TEST_F(StringFunctionsTest, ReverseAndProper) {
  expectCases({
      {"reverse('abc')", TextIs("cba")},
      {"reverse('aéb')", TextIs("béa")},
      {"reverse('€1😀')", TextIs("😀1€")},
      {"reverse('')", TextIs("")},
      {"reverse('a')", TextIs("a")},
      {"reverse(123)", TextIs("321")},
      {"reverse(NULL)", NullIs()},
      {"proper('hello wORLD')", TextIs("Hello World")},
      {"proper('o''neil mc-donald')", TextIs("O'neil Mc-donald")},
      {"proper('a' || char(9) || 'b')", TextIs("A\tB")},
      {"proper('a' || char(10) || 'b')", TextIs("A\nb")},
      {"proper('  two  spaces ')", TextIs("  Two  Spaces ")},
      {"proper('1st 2ND')", TextIs("1st 2nd")},
      // Only ASCII letters change case; a multi-byte letter is part of its
      // word, so the letters after it are lower-cased.
      {"proper('éCOLE élan')", TextIs("école élan")},
      {"proper('ÉCOLE')", TextIs("École")},
      {"proper('')", TextIs("")},
      {"proper(NULL)", NullIs()},
  });
}

TEST_F(StringFunctionsTest, Padding) {
  expectCases({
      {"padl('ab', 5)", TextIs("   ab")},
      {"padr('ab', 5)", TextIs("ab   ")},
      {"padc('ab', 5)", TextIs(" ab  ")},
      {"padc('ab', 6)", TextIs("  ab  ")},
      {"padc('ab', 3)", TextIs("ab ")},
      {"padl('abcdef', 3)", TextIs("abcdef")},
      {"padr('abcdef', 3)", TextIs("abcdef")},
      {"padc('abcdef', 3)", TextIs("abcdef")},
      {"padl('ab', 2)", TextIs("ab")},
      {"padl('é', 3)", TextIs("  é")},
      {"padr('é€', 3)", TextIs("é€ ")},
      {"padc('😀', 4)", TextIs(" 😀  ")},
      {"padl('', 2)", TextIs("  ")},
      {"padl('', 0)", TextIs("")},
      {"padl(7, 3)", TextIs("  7")},
      {"padr('ab', '4')", TextIs("ab  ")},
      {"padl('ab', NULL)", TextIs("ab")},
      {"padr('ab', NULL)", TextIs("ab")},
      {"padc('ab', NULL)", TextIs("ab")},
      {"padl(NULL, 5)", NullIs()},
      {"padr(NULL, -1)", NullIs()},
      {"padl('ab', -1)", FailsWith(kDomainError)},
      {"padr('ab', -1)", FailsWith(kDomainError)},
      {"padc('ab', -1)", FailsWith(kDomainError)},
      {"padc('', -9223372036854775808)", FailsWith(kDomainError)},
  });
}

TEST_F(StringFunctionsTest, Strfilter) {
  expectCases({
      {"strfilter('abcabc', 'ca')", TextIs("acac")},
      {"strfilter('abc', '')", TextIs("")},
      {"strfilter('', 'abc')", TextIs("")},
      {"strfilter('héllo', 'lé')", TextIs("éll")},
      {"strfilter('a€b€', '€')", TextIs("€€")},
      {"strfilter('abc', 'xyz')", TextIs("")},
      {"strfilter(31415, 15)", TextIs("115")},
      {"strfilter(NULL, 'a')", NullIs()},
      {"strfilter('a', NULL)", NullIs()},
  });
}

TEST_F(StringFunctionsTest, Difference) {
  expectCases({
      {"difference('Robert', 'Rupert')", IntIs(4)},
      {"difference('Smith', 'Smyth')", IntIs(4)},
      {"difference('abc', 'xyz')", IntIs(2)},
      {"difference('123', '456')", IntIs(4)},
      {"difference('', '!?')", IntIs(4)},
      {"difference('Robert', '')", IntIs(0)},
      // Leading non-letters are passed over; the letter case does not count.
      {"difference('  12robert', 'ROBERT')", IntIs(4)},
      // The first letter's own digit counts: Pfister is P112, and Pa is
      // P100, not P000.
      {"difference('Pfister', 'Pbc')", IntIs(4)},
      {"difference('Pfister', 'Pa')", IntIs(2)},
      {"difference('P', 'Pa')", IntIs(4)},
      // Equal digits are not merged: Lloyd is L443.
      {"difference('Lloyd', 'Llll')", IntIs(3)},
      // Short codes are filled with zeros: Lee is L000.
      {"difference('Lee', 'La')", IntIs(4)},
      // H and W separate nothing: Ashcraft is A226.
      {"difference('Ashcraft', 'Aszr')", IntIs(4)},
      {"difference(NULL, 'a')", NullIs()},
      {"difference('a', NULL)", NullIs()},
  });
}

// Malformed UTF-8 arrives through blobs cast to text.  Each result below
// follows the character rules: a character is a byte and its continuation
// bytes when stepping, its code point is U+FFFD when the form is cut short,
// stray, over-long or a surrogate, and padding counts the bytes the first
// byte announces.
TEST_F(StringFunctionsTest, MalformedUtf8) {
  expectCases({
      // A sequence cut short by the end of the text.
      {"leftstr(CAST(X'C3' AS TEXT), 1)", TextIs("\xC3")},
      {"leftstr(CAST(X'E282' AS TEXT) || 'x', 1)", TextIs("\xE2\x82")},
      {"rightstr(CAST(X'41C3' AS TEXT), 1)", TextIs("\xC3")},
      {"reverse(CAST(X'41C3A9C3' AS TEXT))", TextIs("\xC3\xC3\xA9" "A")},
      {"reverse(CAST(X'F09F98' AS TEXT))", TextIs("\xF0\x9F\x98")},
      {"charindex(char(65533), CAST(X'41C3' AS TEXT))", IntIs(2)},
      {"charindex(CAST(X'E282' AS TEXT), '€' || char(65533))", IntIs(2)},
      {"padl(CAST(X'C3' AS TEXT), 3)", TextIs("  \xC3")},
      {"padr(CAST(X'E282' AS TEXT), 2)", TextIs("\xE2\x82 ")},
      {"strfilter(CAST(X'41C3' AS TEXT), 'A')", TextIs("A")},
      {"replicate(CAST(X'C3' AS TEXT), 2)", TextIs("\xC3\xC3")},
      {"proper(CAST(X'C3' AS TEXT))", TextIs("\xC3")},
      // Stray continuation bytes join the character before them or, at the
      // start, make one of their own.
      {"leftstr(CAST(X'8080' AS TEXT) || 'ab', 1)", TextIs("\x80\x80")},
      {"reverse(CAST(X'80804142' AS TEXT))", TextIs("BA\x80\x80")},
      {"reverse('a' || CAST(X'80' AS TEXT) || 'b')", TextIs("ba\x80")},
      {"charindex(char(65533), CAST(X'4180' AS TEXT))", IntIs(0)},
      {"charindex(char(65533), CAST(X'80' AS TEXT) || 'a')", IntIs(1)},
      {"charindex('a', CAST(X'80' AS TEXT) || 'a')", IntIs(2)},
      {"rightstr(CAST(X'80' AS TEXT) || 'é', 1)", TextIs("é")},
      // Padding steps five bytes over a stray continuation byte.
      {"padl(CAST(X'80' AS TEXT) || 'abcd', 5)", TextIs("    \x80" "abcd")},
      {"padl(CAST(X'80' AS TEXT) || 'abcde', 5)", TextIs("   \x80" "abcde")},
      {"padr(CAST(X'F8' AS TEXT) || 'ab', 3)", TextIs("\xF8" "ab  ")},
      // Over-long forms and surrogates never equal the character they
      // spell: an over-long "/" is not "/".
      {"charindex('/', CAST(X'E080AF' AS TEXT))", IntIs(0)},
      {"charindex(char(65533), CAST(X'E080AF' AS TEXT))", IntIs(1)},
      {"charindex('a', CAST(X'C1A1' AS TEXT))", IntIs(0)},
      {"charindex(char(65533), 'x' || CAST(X'EDA080' AS TEXT))", IntIs(2)},
      {"strfilter(CAST(X'C0AF' AS TEXT) || '/', '/')", TextIs("/")},
      // A kept character is written as it stands in the filter set.
      {"strfilter(char(65533) || 'x', CAST(X'80' AS TEXT))", TextIs("\x80")},
      {"strfilter(CAST(X'C0AF' AS TEXT), char(65533))", TextIs("\xEF\xBF\xBD")},
      // ... and may be longer than in the text: the result grows.
      {"strfilter(replicate(CAST(X'F8' AS TEXT), 1000), char(65533))"
       " = replicate(char(65533), 1000)", IntIs(1)},
      // Case mapping and letters are ASCII only; sound digits come from a
      // byte's low seven bits (0xC2 stands for "B").
      {"proper(CAST(X'E9' AS TEXT) || 'AB CD')", TextIs("\xE9" "ab Cd")},
      {"difference('a' || CAST(X'C2' AS TEXT), 'ab')", IntIs(4)},
      {"difference(CAST(X'C9' AS TEXT) || 'b', 'b')", IntIs(4)},
  });
}

// Text is read up to its first NUL.
TEST_F(StringFunctionsTest, TextEndsAtItsFirstNul) {
  expectCases({
      {"replicate(CAST(X'610062' AS TEXT), 2)", TextIs("aa")},
      {"reverse(CAST(X'61620063' AS TEXT))", TextIs("ba")},
      {"leftstr(CAST(X'C30041' AS TEXT), 5)", TextIs("\xC3")},
      {"rightstr(CAST(X'610062' AS TEXT), 1)", TextIs("a")},
      {"padl(CAST(X'61006263' AS TEXT), 3)", TextIs("  a")},
      {"proper(CAST(X'61006263' AS TEXT))", TextIs("A")},
      {"charindex('b', CAST(X'610062' AS TEXT))", IntIs(0)},
      {"strfilter(CAST(X'610062' AS TEXT), 'ab')", TextIs("a")},
      {"difference(CAST(X'00' AS TEXT) || 'Robert', '')", IntIs(4)},
      {"leftstr(X'', 1)", TextIs("")},
      {"reverse(X'')", TextIs("")},
  });
}

// Counts near and beyond the 32-bit size limit fail cleanly without
// allocating: a size the allocator cannot take is out of memory, one beyond
// the connection's length limit is SQLite's own "too big".
TEST_F(StringFunctionsTest, HugeCountsFailWithoutAllocating) {
  expectCases({
      {"replicate('ab', 1073741824)", FailsWith(kNoMemory)},
      {"replicate('a', 2147483647)", FailsWith(kNoMemory)},
      {"replicate('abc', 4611686018427387904)", FailsWith(kNoMemory)},
      {"replicate('ab', 9223372036854775807)", FailsWith(kNoMemory)},
      {"replicate('a', 2147483646)", FailsWith(kTooBig)},
      {"replicate('ab', 600000000)", FailsWith(kTooBig)},
      {"replicate('', 9223372036854775807)", TextIs("")},
      {"padl('ab', 2147483647)", FailsWith(kNoMemory)},
      {"padr('é', 2147483647)", FailsWith(kNoMemory)},
      {"padc('', 9223372036854775807)", FailsWith(kNoMemory)},
      {"padr('ab', 9223372036854775807)", FailsWith(kNoMemory)},
      {"padl('ab', 2147483646)", FailsWith(kTooBig)},
      {"padc('ab', 1500000000)", FailsWith(kTooBig)},
      // The connection goes on working after a failure.
      {"replicate('ab', 2)", TextIs("abab")},
      {"padl('ab', 3)", TextIs(" ab")},
  });
}

TEST_F(StringFunctionsTest, ResultsUpToTheLengthLimitSucceed) {
  sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, 100);
  expectCases({
      {"length(replicate('ab', 50))", IntIs(100)},
      {"replicate('ab', 51)", FailsWith(kTooBig)},
      {"length(padl('x', 100))", IntIs(100)},
      {"padr('x', 101)", FailsWith(kTooBig)},
      {"padc('é', 100)", FailsWith(kTooBig)},
      {"length(strfilter(replicate(CAST(X'F8' AS TEXT), 33), char(65533)))",
       IntIs(33)},
      {"strfilter(replicate(CAST(X'F8' AS TEXT), 34), char(65533))",
       FailsWith(kTooBig)},
  });
}

// A heap limit makes sqlite3_malloc itself fail: the call is out of memory
// and leaves nothing behind (the sanitizer's leak check sees a buffer that
// was not freed), whether the first room or a later growth failed.
class StringFunctionsOutOfMemoryTest : public StringFunctionsTest {
 protected:
  void SetUp() override {
    StringFunctionsTest::SetUp();
    sqlite3_hard_heap_limit64(sqlite3_memory_used() + 1000000);
  }
  void TearDown() override {
    sqlite3_hard_heap_limit64(0);
    StringFunctionsTest::TearDown();
  }
};

TEST_F(StringFunctionsOutOfMemoryTest, FailedAllocationIsOutOfMemory) {
  expectCases({
      {"replicate('ab', 1000000)", FailsWith(kNoMemory)},
      {"padl('ab', 1000000)", FailsWith(kNoMemory)},
      {"padc('é', 1000000)", FailsWith(kNoMemory)},
      // The 400,000-byte text and its room fit; growing to 1.2 MB does not.
      {"strfilter(replicate(CAST(X'F8' AS TEXT), 400000), char(65533))",
       FailsWith(kNoMemory)},
      {"length(replicate('ab', 1000))", IntIs(2000)},
  });
  sqlite3_hard_heap_limit64(0);
  expectCases({
      {"length(replicate('ab', 1000000))", IntIs(2000000)},
      {"length(strfilter(replicate(CAST(X'F8' AS TEXT), 400000), char(65533)))",
       IntIs(400000)},
  });
}

// The bytes of a text before its first NUL.
std::string textPrefix(const std::string& bytes) {
  return bytes.substr(0, bytes.find('\0'));
}

std::vector<std::string> malformedInputs() {
  std::vector<std::string> inputs;
  for (int a = 0; a < 256; ++a) {
    inputs.push_back(std::string(1, static_cast<char>(a)));
    for (int b = 0; b < 256; ++b) {
      inputs.push_back({static_cast<char>(a), static_cast<char>(b)});
    }
  }
  const unsigned char leads[] = {0x80, 0xC3, 0xE0, 0xE2, 0xED, 0xEF, 0xF0, 0xF4, 0xF8};
  const unsigned char lasts[] = {0x00, 0x41, 0x80, 0xBF, 0xC3};
  for (unsigned char lead : leads) {
    for (int b = 0; b < 256; ++b) {
      for (unsigned char last : lasts) {
        inputs.push_back({static_cast<char>(lead), static_cast<char>(b),
                          static_cast<char>(last)});
        inputs.push_back({static_cast<char>(lead), static_cast<char>(b),
                          static_cast<char>(0x80), static_cast<char>(last)});
      }
    }
  }
  return inputs;
}

// Every function over short byte strings of every kind, with the
// properties that hold whatever the bytes: this is where a read past the
// end of a text would show under the sanitizers.
TEST_F(StringFunctionsTest, EveryFunctionCopesWithArbitraryBytes) {
  const char* sql =
      "WITH v(t) AS (SELECT CAST(?1 AS TEXT)) SELECT "
      "reverse(t), leftstr(t, 1000), rightstr(t, 1000), leftstr(t, 1), "
      "rightstr(t, 1), proper(t), padl(t, 0), padr(t, 9), padc(t, 9), "
      "strfilter(t, t), strfilter(t, ''), replicate(t, 3), "
      "charindex(t, t), charindex(t, t, 2), difference(t, t), "
      "difference(t, 'Robert') BETWEEN 0 AND 4, padl(t, 9) FROM v";
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr));
  for (const std::string& input : malformedInputs()) {
    SCOPED_TRACE(testing::PrintToString(input));
    sqlite3_bind_blob(stmt, 1, input.data(), static_cast<int>(input.size()),
                      SQLITE_TRANSIENT);
    ASSERT_EQ(SQLITE_ROW, sqlite3_step(stmt)) << sqlite3_errmsg(db_);
    const std::string text = textPrefix(input);
    for (int column = 0; column < 12; ++column) {
      ASSERT_EQ(SQLITE_TEXT, sqlite3_column_type(stmt, column)) << column;
    }
    std::string reversed = columnBytes(stmt, 0);
    std::string sortedText = text;
    std::sort(reversed.begin(), reversed.end());
    std::sort(sortedText.begin(), sortedText.end());
    EXPECT_EQ(sortedText, reversed);
    EXPECT_EQ(text, columnBytes(stmt, 1));
    EXPECT_EQ(text, columnBytes(stmt, 2));
    EXPECT_EQ(0u, text.find(columnBytes(stmt, 3)));
    std::string last = columnBytes(stmt, 4);
    EXPECT_EQ(text.size() - last.size(), text.rfind(last));
    EXPECT_EQ(text.empty(), last.empty());
    EXPECT_EQ(text.size(), columnBytes(stmt, 5).size());
    EXPECT_EQ(text, columnBytes(stmt, 6));
    std::string right = columnBytes(stmt, 7);
    EXPECT_EQ(text, right.substr(0, text.size()));
    EXPECT_EQ(std::string::npos, right.find_first_not_of(' ', text.size()));
    EXPECT_NE(std::string::npos, columnBytes(stmt, 8).find(text));
    EXPECT_EQ(text.empty(), columnBytes(stmt, 9).empty());
    EXPECT_EQ("", columnBytes(stmt, 10));
    EXPECT_EQ(text + text + text, columnBytes(stmt, 11));
    EXPECT_EQ(text.empty() ? 0 : 1, sqlite3_column_int(stmt, 12));
    EXPECT_EQ(0, sqlite3_column_int(stmt, 13));
    EXPECT_EQ(4, sqlite3_column_int(stmt, 14));
    EXPECT_EQ(1, sqlite3_column_int(stmt, 15));
    std::string left = columnBytes(stmt, 16);
    EXPECT_EQ(left.size() - text.size(), left.rfind(text));
    sqlite3_reset(stmt);
  }
  sqlite3_finalize(stmt);
}

using StringFunctionsDeathTest = StringFunctionsTest;

TEST_F(StringFunctionsDeathTest, WrongArgumentCountAbortsWithTheAssertion) {
  expectArgumentCountDeaths({
      {charindexFunc, "charindexFunc", 1, "argc==3 \\|\\|argc==2"},
      {charindexFunc, "charindexFunc", 4, "argc==3 \\|\\|argc==2"},
      {leftFunc, "leftFunc", 1, "argc==2"},
      {rightFunc, "rightFunc", 3, "argc==2"},
      {reverseFunc, "reverseFunc", 2, "1==argc"},
      {properFunc, "properFunc", 0, "argc==1"},
      {padlFunc, "padlFunc", 1, "argc==2"},
      {padrFunc, "padrFunc", 3, "argc==2"},
      {padcFunc, "padcFunc", 1, "argc==2"},
      {strfilterFunc, "strfilterFunc", 1, "argc==2"},
      {differenceFunc, "differenceFunc", 3, "argc==2"},
  });
}

TEST(ReplicateArgumentCountTest, WrongCountReturnsWithoutAResult) {
  // Returns before it looks at the context or the arguments.
  replicateFunc(nullptr, 1, nullptr);
  replicateFunc(nullptr, 3, nullptr);
}

}  // namespace
