// The UTF-8 character rules of the SQL string functions.
//
// Texts are read up to their terminating NUL and may be malformed (cut
// sequences, stray continuation bytes, over-long forms): nothing here ever
// reads past the NUL.  The two ways of stepping differ on malformed text:
// skipUtf8Char ends a character at the first byte that is not a continuation
// byte (10xxxxxx), sqlite3Utf8CharLen steps by the count the first byte
// announces.  On well-formed text they agree.
#ifndef DOCWEAVE_UTF8_H_
#define DOCWEAVE_UTF8_H_

#include <cstdint>

// How many bytes follow a character's first byte, indexed by that byte:
// 0 for ASCII, 1 to 3 for the lead bytes of two- to four-byte forms, and 4
// for a stray continuation byte and for 0xF8-0xFF.
extern const unsigned char utf8ExtraBytes[256];

// The replacement character, given for every malformed sequence.
const uint32_t kUtf8Replacement = 0xFFFD;

// The first byte of the character after the one at z: z's byte and then
// every continuation byte that follows it.  At the terminating NUL, z itself.
const unsigned char* skipUtf8Char(const unsigned char* z);

// The code point of the character at z; 0 at the terminating NUL.  A stray
// continuation byte or 0xF8-0xFF, a sequence cut short by the NUL, an
// over-long form, a surrogate and U+FFFE/U+FFFF all give kUtf8Replacement.
// The bytes after the first are taken as they are, without testing that
// they are continuation bytes.
uint32_t readUtf8Char(const unsigned char* z);

// The number of characters in z, stepping by 1 + utf8ExtraBytes of each
// first byte; a step ends at the NUL, so a character cut short by it counts
// and ends the count.  With nByte >= 0 only characters that start within
// the first nByte bytes count, and a character that runs past that limit
// fails the library's assertion.  nByte < 0 means no limit.
//
// The name is also that of an internal C function which libsqlite3 exports
// and calls through its own PLT; this one must keep C++ linkage so that it
// never takes that one's place.
int sqlite3Utf8CharLen(const char* z, int nByte);

#endif  // DOCWEAVE_UTF8_H_
