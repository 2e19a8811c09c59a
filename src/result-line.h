// Reading one import line: its RESULT marker and its key=value fields.
//
// A data line begins with "RESULT", "// RESULT" or "# RESULT" directly
// followed by a space or a tab; the fields start behind that one blank.
// Fields are separated by tabs when the line holds a tab anywhere, else by
// spaces; empty pieces are dropped and nothing is trimmed or unquoted.
#ifndef DOCWEAVE_RESULT_LINE_H_
#define DOCWEAVE_RESULT_LINE_H_

#include <string>
#include <string_view>
#include <vector>

// One field of a line.  The texts point into the line that was split, so
// the line must stay alive and unchanged while the field is used.
struct ResultField {
  std::string_view name() const {
    return renamed.empty() ? piece_name : std::string_view(renamed);
  }

  std::string_view value;
  // The name as written in the line.
  std::string_view piece_name;
  // The name given instead when piece_name repeats an earlier name of the
  // line; empty otherwise (a given name is never empty).
  std::string renamed;
};

// The data offset of the line's marker (its length plus the blank), or 0
// when the line carries none.  The marker alone, without a blank, gives 0.
unsigned result_marker_offset(std::string_view line);

// Splits the line behind its marker (a line without one is split whole)
// into fields, in order.  A piece without "=" is named by the whole piece
// and has the value "1"; otherwise the name ends at the first "=".  A name
// already used in the line gets the smallest decimal suffix 1, 2, ... that
// makes it unused.  The fields are written over *fields, whose storage is
// reused, so that a reader splitting many lines allocates little.
void split_fields(std::string_view line, std::vector<ResultField>* fields);
std::vector<ResultField> split_fields(std::string_view line);

#endif  // DOCWEAVE_RESULT_LINE_H_
