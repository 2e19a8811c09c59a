#include <string>
#include <vector>

#include "number-scan.h"
#include "sql-database.h"

namespace {

// A cell holds one line of the table: a line break inside a value would
// split its row and start a line of its own in the document.
std::string without_line_breaks(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

void append_border(const std::vector<size_t>& width, std::string* out) {
  *out += "+-";
  for (size_t c = 0; c < width.size(); ++c) {
    if (c > 0) *out += "+-";
    out->append(width[c] + 1, '-');
  }
  *out += "+\n";
}

void append_cell(const std::string& text, size_t width, bool right,
                 std::string* out) {
  size_t fill = width - text.size();
  if (right) out->append(fill, ' ');
  *out += text;
  if (!right) out->append(fill, ' ');
  *out += ' ';
}

}  // namespace

std::string SqlQueryImpl::render_text_table() {
  cache_all_rows();
  const unsigned cols = num_cols();
  const int rows = num_rows();
  std::vector<std::string> names(cols);
  std::vector<size_t> width(cols, 0);
  std::vector<bool> numeric(cols, true);

  for (unsigned c = 0; c < cols; ++c) {
    names[c] = without_line_breaks(col_name(c));
    width[c] = names[c].size();
  }
  std::vector<std::vector<std::string> > cells(rows > 0 ? rows : 0);
  for (int r = 0; r < rows; ++r) {
    cells[r].resize(cols);
    for (unsigned c = 0; c < cols; ++c) {
      const std::string& t = cells[r][c] = without_line_breaks(text_at(r, c));
      if (t.size() > width[c]) width[c] = t.size();
      if (numeric[c] && !t.empty() && !reads_as_number(t)) numeric[c] = false;
    }
  }

  std::string out;
  append_border(width, &out);
  out += "| ";
  for (unsigned c = 0; c < cols; ++c) {
    if (c > 0) out += "| ";
    append_cell(names[c], width[c], true, &out);
  }
  out += "|\n";
  append_border(width, &out);
  for (int r = 0; r < rows; ++r) {
    out += "| ";
    for (unsigned c = 0; c < cols; ++c) {
      if (c > 0) out += "| ";
      append_cell(cells[r][c], width[c], numeric[c], &out);
    }
    out += "|\n";
  }
  append_border(width, &out);
  return out;
}
