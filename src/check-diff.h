// The line-by-line listing of check mode.
#ifndef DOCWEAVE_CHECK_DIFF_H_
#define DOCWEAVE_CHECK_DIFF_H_

#include <ostream>
#include <string>

// Walks both texts a line at a time, counting from 0, and for every pair of
// lines that differ writes "A#<n>#<processed line>" and "B#<n>#<expected
// line>" to out.  A text with fewer lines reads as empty lines; a last line
// without a line end is read but does not keep the walk going by itself.
void write_line_differences(const std::string& processed, const std::string& expected,
                            std::ostream& out);

#endif  // DOCWEAVE_CHECK_DIFF_H_
