// Small rules for the text of one line, shared by the LaTeX and gnuplot
// sides.
#ifndef DOCWEAVE_LINE_TEXT_H_
#define DOCWEAVE_LINE_TEXT_H_

#include <cstddef>
#include <string>

// A blank is a space or a tab.
inline bool is_blank(char c) { return c == ' ' || c == '\t'; }
// An ASCII digit, whatever the locale.
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The index of the first character of text that is no blank, or its size.
size_t first_non_blank(const std::string& text);

// Removes ' ' (not tabs) from both ends.
std::string trim_spaces(const std::string& text);

// A value written into a generated line, with each line feed and carriage
// return turned into a blank: generated lines are scanned like the
// author's own, and a value must not start a line of its own there.
std::string without_line_breaks(std::string text);
// The same in place.
void blank_line_breaks(std::string& text);

// Whether text ends with suffix, byte-wise; true for an empty suffix.
bool ends_with(const std::string& text, const std::string& suffix);

// Whether the first character of line that is not a blank is mark.
bool is_comment_line(const std::string& line, char mark);

// 80 '#': the rule line that frames the data file's header and opens each
// of its data sets.
const std::string& hash_rule_line();

#endif  // DOCWEAVE_LINE_TEXT_H_
