// The value lines that a gnuplot MACRO directive writes.
#ifndef DOCWEAVE_GNUPLOT_MACRO_H_
#define DOCWEAVE_GNUPLOT_MACRO_H_

#include <string>

// True when text, after leading white space, is one complete decimal
// floating-point number and nothing else: an optional sign, digits with at
// most one '.', at least one digit, and an optional exponent (e or E, an
// optional sign, at least one digit).  No digit grouping.
bool is_plain_number(const std::string& text);

// The text as gnuplot is to read it: empty and numeric texts as they are,
// anything else, any text holding a line end and an integer that gnuplot
// would read as octal (two or more digits beginning with 0, no '.', 'e' or
// 'E': "010", "-007") as a string literal (see quote_string).
std::string macro_value(const std::string& text);

// Whether name can stand as a gnuplot variable: a letter or '_', then
// letters, digits and '_'.
bool is_gnuplot_variable_name(const std::string& name);

// Whether line belongs to a MACRO directive's old block: a "name = value"
// line whose first non-blank character is not '#', so that a comment or
// directive holding " = " is never taken for an old value.
bool is_macro_value_line(const std::string& line);

#endif  // DOCWEAVE_GNUPLOT_MACRO_H_
