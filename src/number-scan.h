// Reading decimal numbers from texts as formatted stream input of a double
// reads them in the classic locale, without building a stream per text.
// Nothing here depends on the C or C++ locale the process runs in.
#ifndef DOCWEAVE_NUMBER_SCAN_H_
#define DOCWEAVE_NUMBER_SCAN_H_

#include <string>

// Reading a number takes from a text what stream input of a double takes:
// leading white space (space, \t, \n, \v, \f, \r), an optional sign,
// digits with at most one '.', and, once a digit has been taken, one
// exponent letter e or E, an optional sign directly after it and digits.
// It stops at the first character that does not fit; there is no digit
// grouping, hex, inf or nan.  A complete number has a digit before any
// exponent letter and one after it.

// True when reading a number from text takes every character of it, be
// they a number or not: "", blanks only, "-", "." and "1e" do, as "12" and
// "1e999" do.  This is how a text table tells a numeric column.
bool reads_as_number(const std::string& text);

// True when reading a number from text takes every character of it and
// they form a complete number.
bool is_decimal_number(const std::string& text);

// True when text is_decimal_number; value then receives the number,
// rounded as strtod rounds in the C locale: an infinity with the number's
// sign beyond the range of double, a subnormal or zero below it.
bool read_decimal_number(const std::string& text, double* value);

#endif  // DOCWEAVE_NUMBER_SCAN_H_
