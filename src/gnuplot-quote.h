// Writing database texts and file names into a gnuplot script as string
// literals.  The texts come from imported data and the names from the
// command line, so they must never end a literal early, break a line or
// reach gnuplot's command substitution: any of these would let a value add
// commands to the script.
#ifndef DOCWEAVE_GNUPLOT_QUOTE_H_
#define DOCWEAVE_GNUPLOT_QUOTE_H_

#include <string>

// The text for use between double quotes, with six characters written as
// escapes that gnuplot reads back as those characters: backslash as \\,
// line feed as \n, carriage return as \r, and in octal the double quote as
// \042, the backquote as \140 (gnuplot runs a backquoted text as a shell
// command even inside double quotes) and NUL as \000 (gnuplot's reader
// ends the line at a raw NUL; the escape ends only the string there).
// Every other byte stays as it is.
std::string escape_double_quoted(const std::string& text);

// A gnuplot string literal holding text: between single quotes with inner
// single quotes doubled, or between double quotes, escaped, when a
// single-quoted literal cannot carry the text: when it holds a line end or
// NUL, begins with a single quote or holds two in a row (gnuplot misreads
// the doubled quotes then).
std::string quote_string(const std::string& text);

// A file name as a plot command names it: between single quotes with
// inner single quotes doubled, and with "./" in front of a name that
// gnuplot would take for a shell command ('<' first), a datablock ('$'
// first) or a file in the home directory ('~' first), or misread because
// it begins with a single quote.  The name must hold no line end and no
// two single quotes in a row: no gnuplot single-quoted literal carries
// those.
std::string quote_file_name(const std::string& name);

#endif  // DOCWEAVE_GNUPLOT_QUOTE_H_
