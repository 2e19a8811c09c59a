// The string functions of the SQL function library.
//
// Texts are UTF-8 and are read up to their first NUL; counts and positions
// are in characters (see utf8.h for what a character is in malformed text).
// A text result is built in memory from sqlite3_malloc and handed to SQLite,
// which copies it.  Failing to get that memory gives SQLite's out-of-memory
// error and no partial result.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "sqlite-functions-internal.h"
#include "utf8.h"

namespace {

// The longest text whose buffer, with its NUL, the allocator's signed
// 32-bit size argument can ask for.
const int64_t kMaxBufferText = INT_MAX - 1;

bool isNull(sqlite3_value* value) {
  return sqlite3_value_type(value) == SQLITE_NULL;
}

// The text of a non-NULL argument; SQLite yields none only when it could
// not get the memory to convert the value, reported as such.
const unsigned char* textArg(sqlite3_context* context, sqlite3_value* value) {
  const unsigned char* text = sqlite3_value_text(value);
  if (text == nullptr) sqlite3_result_error_nomem(context);
  return text;
}

// Both texts of a two-text function: false, with the result set, when
// either is NULL or cannot be had.
bool twoTexts(sqlite3_context* context, sqlite3_value** argv,
              const unsigned char** a, const unsigned char** b) {
  if (isNull(argv[0]) || isNull(argv[1])) {
    sqlite3_result_null(context);
    return false;
  }
  *a = textArg(context, argv[0]);
  if (*a == nullptr) return false;
  *b = textArg(context, argv[1]);
  return *b != nullptr;
}

int64_t textBytes(const unsigned char* text) {
  return static_cast<int64_t>(std::strlen(reinterpret_cast<const char*>(text)));
}

// a * b for non-negative counts, saturated at INT64_MAX, which no buffer
// can hold anyway.
int64_t saturatedProduct(int64_t a, int64_t b) {
  if (a != 0 && b > INT64_MAX / a) return INT64_MAX;
  return a * b;
}

int64_t saturatedSum(int64_t a, int64_t b) {
  return b > INT64_MAX - a ? INT64_MAX : a + b;
}

// A function's text result under construction.  Sizes are checked before
// anything is allocated: one the allocator cannot take is out of memory,
// one beyond the connection's length limit is the error SQLite would give
// for that text anyway, without first filling a buffer of that size.
class ResultText {
 public:
  explicit ResultText(sqlite3_context* context) : context_(context) {}
  ~ResultText() { sqlite3_free(data_); }
  ResultText(const ResultText&) = delete;
  ResultText& operator=(const ResultText&) = delete;

  // Room for `length` bytes in all; false, with the call's error set, when
  // there cannot be.
  bool reserve(int64_t length) {
    if (length <= capacity_) return true;
    return fits(length) && allocate(length);
  }

  // Appends within the room reserved.  (The test for nothing to append
  // also shows the compiler that the sizes are not negative.)
  void append(const unsigned char* bytes, int64_t n) {
    if (n <= 0) return;
    std::memcpy(data_ + size_, bytes, static_cast<size_t>(n));
    size_ += n;
  }
  void append(unsigned char byte, int64_t count) {
    if (count <= 0) return;
    std::memset(data_ + size_, byte, static_cast<size_t>(count));
    size_ += count;
  }
  void push(unsigned char byte) { data_[size_++] = byte; }

  // Grows the room as needed, by doubling, so that a long run of growing
  // appends stays linear.
  bool appendGrowing(const unsigned char* bytes, int64_t n) {
    int64_t needed = saturatedSum(size_, n);
    if (needed > capacity_) {
      if (!fits(needed)) return false;
      int64_t doubled = std::min(2 * capacity_, maxLength());
      if (!allocate(std::max(needed, doubled))) return false;
    }
    append(bytes, n);
    return true;
  }

  void finish() {
    if (!reserve(size_)) return;  // an empty text still needs its NUL
    data_[size_] = 0;
    sqlite3_result_text(context_, reinterpret_cast<const char*>(data_), -1,
                        SQLITE_TRANSIENT);
  }

 private:
  int64_t lengthLimit() const {
    return sqlite3_limit(sqlite3_context_db_handle(context_),
                         SQLITE_LIMIT_LENGTH, -1);
  }
  int64_t maxLength() const { return std::min(kMaxBufferText, lengthLimit()); }

  bool fits(int64_t length) {
    if (length > kMaxBufferText) {
      sqlite3_result_error_nomem(context_);
      return false;
    }
    if (length > lengthLimit()) {
      sqlite3_result_error_toobig(context_);
      return false;
    }
    return true;
  }

  bool allocate(int64_t length) {
    void* grown = sqlite3_realloc(data_, static_cast<int>(length + 1));
    if (grown == nullptr) {
      sqlite3_result_error_nomem(context_);
      return false;
    }
    data_ = static_cast<unsigned char*>(grown);
    capacity_ = length;
    return true;
  }

  sqlite3_context* context_;
  unsigned char* data_ = nullptr;
  int64_t size_ = 0;
  int64_t capacity_ = -1;
};

// The bytes [begin, end) of a text as the result.
void resultBytes(sqlite3_context* context, const unsigned char* begin,
                 const unsigned char* end) {
  ResultText result(context);
  if (!result.reserve(end - begin)) return;
  result.append(begin, end - begin);
  result.finish();
}

// The position after `count` characters of z, or its end when it has fewer.
const unsigned char* skipChars(const unsigned char* z, int64_t count) {
  for (int64_t i = 0; i < count && *z != 0; ++i) z = skipUtf8Char(z);
  return z;
}

int64_t countChars(const unsigned char* z) {
  int64_t count = 0;
  for (; *z != 0; z = skipUtf8Char(z)) ++count;
  return count;
}

// Whether the whole of needle stands at z, comparing code points.
bool startsWith(const unsigned char* z, const unsigned char* needle) {
  for (;;) {
    uint32_t wanted = readUtf8Char(needle);
    if (wanted == 0) return true;
    if (readUtf8Char(z) != wanted) return false;
    needle = skipUtf8Char(needle);
    z = skipUtf8Char(z);
  }
}

// The first character of chars with the code point c, or nullptr.
const unsigned char* findChar(const unsigned char* chars, uint32_t c) {
  for (; *chars != 0; chars = skipUtf8Char(chars)) {
    if (readUtf8Char(chars) == c) return chars;
  }
  return nullptr;
}

// Case mapping and letters of the C locale, whatever locale is in force.
bool isAsciiLetter(unsigned char b) {
  return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}
unsigned char asciiUpper(unsigned char b) {
  return b >= 'a' && b <= 'z' ? static_cast<unsigned char>(b - 'a' + 'A') : b;
}
unsigned char asciiLower(unsigned char b) {
  return b >= 'A' && b <= 'Z' ? static_cast<unsigned char>(b - 'A' + 'a') : b;
}

enum class PadSide { kLeft, kRight, kCentre };

// The text and the count of replicate and the padding functions: false,
// with the result set, for a NULL text or a negative count.  The count is
// not tested for NULL: it reads as 0.
bool textAndCount(sqlite3_context* context, sqlite3_value** argv,
                  const unsigned char** s, int64_t* count) {
  if (isNull(argv[0])) {
    sqlite3_result_null(context);
    return false;
  }
  *count = sqlite3_value_int64(argv[1]);
  if (*count < 0) {
    sqlite3_result_error(context, "domain error", -1);
    return false;
  }
  *s = textArg(context, argv[0]);
  return *s != nullptr;
}

void pad(sqlite3_context* context, sqlite3_value** argv, PadSide side) {
  const unsigned char* s;
  int64_t n;
  if (!textAndCount(context, argv, &s, &n)) return;
  int64_t bytes = textBytes(s);
  int64_t chars = sqlite3Utf8CharLen(reinterpret_cast<const char*>(s), -1);
  int64_t spaces = n > chars ? n - chars : 0;
  ResultText result(context);
  if (!result.reserve(saturatedSum(bytes, spaces))) return;
  int64_t before = 0;
  if (side == PadSide::kLeft) before = spaces;
  if (side == PadSide::kCentre) before = spaces / 2;
  result.append(' ', before);
  result.append(s, bytes);
  result.append(' ', spaces - before);
  result.finish();
}

// Soundex digits of the letters, by a byte's low seven bits; 0 is none.
const unsigned char kSoundDigits[128] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 1, 2, 3, 0, 1, 2, 0, 0, 2, 2, 4, 5, 5, 0,  // @ A-O
    1, 2, 6, 2, 3, 0, 1, 0, 2, 0, 2, 0, 0, 0, 0, 0,  // P-Z [ \ ] ^ _
    0, 0, 1, 2, 3, 0, 1, 2, 0, 0, 2, 2, 4, 5, 5, 0,  // ` a-o
    1, 2, 6, 2, 3, 0, 1, 0, 2, 0, 2, 0, 0, 0, 0, 0,  // p-z { | } ~ DEL
};

// The four-character sound code of z into code (NUL-terminated).  The first
// letter's own digit counts and equal digits are not merged.
void soundCode(const unsigned char* z, char code[5]) {
  while (*z != 0 && !isAsciiLetter(*z)) ++z;
  if (*z == 0) {
    std::memcpy(code, "?000", 5);
    return;
  }
  code[0] = static_cast<char>(asciiUpper(*z));
  int length = 1;
  for (; *z != 0 && length < 4; ++z) {
    unsigned char digit = kSoundDigits[*z & 0x7F];
    if (digit != 0) code[length++] = static_cast<char>('0' + digit);
  }
  while (length < 4) code[length++] = '0';
  code[4] = 0;
}

}  // namespace

void replicateFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  if (argc != 2) return;
  const unsigned char* s;
  int64_t count;
  if (!textAndCount(context, argv, &s, &count)) return;
  int64_t bytes = textBytes(s);
  ResultText result(context);
  if (!result.reserve(saturatedProduct(bytes, count))) return;
  // An empty text repeated any number of times is empty: no loop over
  // a count that may be near 2^63.
  if (bytes > 0) {
    for (int64_t i = 0; i < count; ++i) result.append(s, bytes);
  }
  result.finish();
}

void charindexFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  sqlFunctionAssert(argc == 3 || argc == 2, "argc==3 ||argc==2",
                    __PRETTY_FUNCTION__, __LINE__);
  if (isNull(argv[0]) || isNull(argv[1])) {
    sqlite3_result_null(context);
    return;
  }
  // Without a text there is nothing to search or search for: no result.
  const unsigned char* needle = sqlite3_value_text(argv[0]);
  const unsigned char* haystack = sqlite3_value_text(argv[1]);
  if (needle == nullptr || haystack == nullptr) return;
  int64_t skip = 0;
  if (argc == 3) {
    int start = sqlite3_value_int(argv[2]);
    if (start > 1) skip = start - 1;
  }
  if (*needle == 0) {
    sqlite3_result_int(context, 0);
    return;
  }
  const unsigned char* p = haystack;
  for (int64_t i = 0; i < skip; ++i) {
    if (*p == 0) break;
    p = skipUtf8Char(p);
  }
  for (int64_t i = 0; *p != 0; ++i, p = skipUtf8Char(p)) {
    if (startsWith(p, needle)) {
      sqlite3_result_int64(context, skip + i + 1);
      return;
    }
  }
  sqlite3_result_int(context, 0);
}

void leftFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  sqlFunctionAssert(argc == 2, "argc==2", __PRETTY_FUNCTION__, __LINE__);
  if (isNull(argv[0]) || isNull(argv[1])) {
    sqlite3_result_null(context);
    return;
  }
  int n = sqlite3_value_int(argv[1]);
  const unsigned char* s = textArg(context, argv[0]);
  if (s == nullptr) return;
  resultBytes(context, s, skipChars(s, n));
}

void rightFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  sqlFunctionAssert(argc == 2, "argc==2", __PRETTY_FUNCTION__, __LINE__);
  if (isNull(argv[0]) || isNull(argv[1])) {
    sqlite3_result_null(context);
    return;
  }
  int64_t n = sqlite3_value_int(argv[1]);
  const unsigned char* s = textArg(context, argv[0]);
  if (s == nullptr) return;
  int64_t chars = countChars(s);
  int64_t keep = n < 0 ? 0 : (n > chars ? chars : n);
  const unsigned char* rest = skipChars(s, chars - keep);
  resultBytes(context, rest, rest + textBytes(rest));
}

void reverseFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  sqlFunctionAssert(1 == argc, "1==argc", __PRETTY_FUNCTION__, __LINE__);
  if (isNull(argv[0])) {
    sqlite3_result_null(context);
    return;
  }
  const unsigned char* s = textArg(context, argv[0]);
  if (s == nullptr) return;
  int64_t bytes = textBytes(s);
  ResultText result(context);
  if (!result.reserve(bytes)) return;
  // Characters are taken from the end, each with its bytes in order.
  const unsigned char* end = s + bytes;
  while (end != s) {
    const unsigned char* start = end - 1;
    while (start != s && (*start & 0xC0) == 0x80) --start;
    result.append(start, end - start);
    end = start;
  }
  result.finish();
}

void properFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  sqlFunctionAssert(argc == 1, "argc==1", __PRETTY_FUNCTION__, __LINE__);
  if (isNull(argv[0])) {
    sqlite3_result_null(context);
    return;
  }
  const unsigned char* s = textArg(context, argv[0]);
  if (s == nullptr) return;
  ResultText result(context);
  if (!result.reserve(textBytes(s))) return;
  bool wordStart = true;
  for (; *s != 0; ++s) {
    if (*s == ' ' || *s == '\t') {
      result.push(*s);
      wordStart = true;
    } else {
      result.push(wordStart ? asciiUpper(*s) : asciiLower(*s));
      wordStart = false;
    }
  }
  result.finish();
}

void padlFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  sqlFunctionAssert(argc == 2, "argc==2", __PRETTY_FUNCTION__, __LINE__);
  pad(context, argv, PadSide::kLeft);
}

void padrFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  sqlFunctionAssert(argc == 2, "argc==2", __PRETTY_FUNCTION__, __LINE__);
  pad(context, argv, PadSide::kRight);
}

void padcFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  sqlFunctionAssert(argc == 2, "argc==2", __PRETTY_FUNCTION__, __LINE__);
  pad(context, argv, PadSide::kCentre);
}

void strfilterFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  sqlFunctionAssert(argc == 2, "argc==2", __PRETTY_FUNCTION__, __LINE__);
  const unsigned char* s;
  const unsigned char* chars;
  if (!twoTexts(context, argv, &s, &chars)) return;
  ResultText result(context);
  if (!result.reserve(textBytes(s))) return;
  // Each character kept is written as it stands in chars, which only in
  // malformed text can be longer than in s: then the buffer grows.
  for (; *s != 0; s = skipUtf8Char(s)) {
    const unsigned char* found = findChar(chars, readUtf8Char(s));
    if (found == nullptr) continue;
    if (!result.appendGrowing(found, skipUtf8Char(found) - found)) return;
  }
  result.finish();
}

void differenceFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  sqlFunctionAssert(argc == 2, "argc==2", __PRETTY_FUNCTION__, __LINE__);
  const unsigned char* a;
  const unsigned char* b;
  if (!twoTexts(context, argv, &a, &b)) return;
  char codeA[5];
  char codeB[5];
  soundCode(a, codeA);
  soundCode(b, codeB);
  int same = 0;
  for (int i = 0; i < 4; ++i) {
    if (codeA[i] == codeB[i]) ++same;
  }
  sqlite3_result_int(context, same);
}
