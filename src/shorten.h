// Shortening of generated texts: end lines that must fit a comment line,
// and long numbers written with 6 significant digits.  Lengths count bytes.
#ifndef DOCWEAVE_SHORTEN_H_
#define DOCWEAVE_SHORTEN_H_

#include <string>

// A text of at most 80 characters unchanged; a longer one cut to 80 or 81
// characters: its head, "..." and the closers of the brackets ( [ { still
// open in the head, innermost first.  The head never ends inside a UTF-8
// character: one the cut would split is left out whole, so the result may
// be a few bytes shorter.
std::string shorten_for_comment(const std::string& text);

// A text of at most 8 characters unchanged.  A longer one that reads
// completely as a number (leading white space allowed, as stream input of
// a double in the classic locale) is written as printf's "%g" would;
// anything else is returned unchanged.
std::string shorten_number(const std::string& text);

#endif  // DOCWEAVE_SHORTEN_H_
