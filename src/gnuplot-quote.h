// Writing database texts into a gnuplot script as string literals.  The
// texts come from imported data, so they must never end a literal early
// or break a line: either would let a value add commands to the script.
#ifndef DOCWEAVE_GNUPLOT_QUOTE_H_
#define DOCWEAVE_GNUPLOT_QUOTE_H_

#include <string>

// The text for use between double quotes: backslash, line feed and
// carriage return written as backslash escapes, a double quote as \042.
std::string escape_double_quoted(const std::string& text);

// A gnuplot string literal holding text: between single quotes with inner
// single quotes doubled, or, when the text holds a line end (which a
// single-quoted literal cannot carry), between double quotes, escaped.
std::string quote_string(const std::string& text);

#endif  // DOCWEAVE_GNUPLOT_QUOTE_H_
