// Check mode: reading an expected file, comparing it with the collected
// text, and the line-by-line listing of a difference.  The driver checks
// the -o file with it, the gnuplot processor its data file.
#ifndef DOCWEAVE_CHECK_DIFF_H_
#define DOCWEAVE_CHECK_DIFF_H_

#include <istream>
#include <ostream>
#include <string>

// Every remaining byte of in.
std::string read_whole_stream(std::istream& in);

// Compares collected with the whole file expected_name, byte for byte.
// Returns true when they are equal.  A file that cannot be opened or read
// (a directory, an I/O error) writes "Error reading <expected_name>:
// <error text>" to stderr and returns false: a failed read must not
// compare as an empty or shortened text.  A difference writes "Mismatch to
// expected output <what>:" to stderr and the differing lines to stdout,
// then throws std::runtime_error "Mismatch to expected output <what>
// <expected_name>".  what names the file's kind: "file", "data file".
bool matches_expected_file(const std::string& expected_name, const std::string& collected,
                           const std::string& what);

// Walks both texts a line at a time, counting from 0, and for every pair of
// lines that differ writes "A#<n>#<processed line>" and "B#<n>#<expected
// line>" to out.  A text with fewer lines reads as empty lines; a last line
// without a line end is read but does not keep the walk going by itself.
void write_line_differences(const std::string& processed, const std::string& expected,
                            std::ostream& out);

#endif  // DOCWEAVE_CHECK_DIFF_H_
