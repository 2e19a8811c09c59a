// The UTF-8 character rules of the SQL string functions.
#include "utf8.h"

#include <cstddef>

#include "sqlite-functions-internal.h"

const unsigned char utf8ExtraBytes[256] = {
    // 0x00-0x7F: ASCII.
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 0x80-0xBF: continuation bytes, never the start of a character.
    4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,
    4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,
    4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,
    4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,
    // 0xC0-0xDF: two-byte forms.
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    // 0xE0-0xEF: three-byte forms.
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
    // 0xF0-0xF7: four-byte forms; 0xF8-0xFF: never valid.
    3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4,
};

namespace {

bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// What a decoded n-byte form has to subtract to become its code point, and
// the bits of which at least one must be set for the form not to be
// over-long (a shorter form would have held the value).
const uint32_t kFormOffset[4] = {0, 0x3080, 0xE2080, 0x3C82080};
const uint32_t kNotOverlong[4] = {0, 0xFFFFFF80, 0xFFFFF800, 0xFFFF0000};

bool isNonCharacter(uint32_t c) {
  return (c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF;
}

}  // namespace

const unsigned char* skipUtf8Char(const unsigned char* z) {
  if (*z == 0) return z;
  ++z;
  while (isContinuation(*z)) ++z;
  return z;
}

uint32_t readUtf8Char(const unsigned char* z) {
  uint32_t c = z[0];
  unsigned extra = utf8ExtraBytes[c];
  if (extra == 0) return c;
  if (extra == 4) return kUtf8Replacement;
  for (unsigned i = 1; i <= extra; ++i) {
    if (z[i] == 0) return kUtf8Replacement;
    c = c * 64 + z[i];
  }
  // Unsigned on purpose: bytes that are not continuation bytes can make
  // the value smaller than the offset, and the wrap is then well defined.
  c -= kFormOffset[extra];
  if ((c & kNotOverlong[extra]) == 0 || isNonCharacter(c)) {
    return kUtf8Replacement;
  }
  return c;
}

int sqlite3Utf8CharLen(const char* zIn, int nByte) {
  const unsigned char* z = reinterpret_cast<const unsigned char*>(zIn);
  // Offsets rather than an end pointer: a limit beyond the text must not
  // form a pointer beyond its buffer.
  const bool limited = nByte >= 0;
  const size_t zTerm = limited ? static_cast<size_t>(nByte) : 0;
  size_t pos = 0;
  int count = 0;
  while (z[pos] != 0 && (!limited || pos < zTerm)) {
    size_t end = pos + 1 + utf8ExtraBytes[z[pos]];
    for (++pos; pos < end && z[pos] != 0; ++pos) {
    }
    ++count;
  }
  sqlFunctionAssert(!limited || pos <= zTerm, "z<=zTerm", __PRETTY_FUNCTION__,
                    __LINE__);
  return count;
}
