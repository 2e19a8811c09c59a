#include <cstring>
#include <string>
#include <vector>

#include "line-text.h"
#include "number-scan.h"
#include "sql-database.h"

namespace {

// The text as written into the table, where a cell holds one line: itself
// unless it holds a line break, else a copy in *scratch with the breaks
// turned into blanks.
const std::string& one_line(const std::string& text, std::string* scratch) {
  // Two scans for one byte each: find_first_of looks the set up once per
  // character of the text.
  if (std::memchr(text.data(), '\n', text.size()) == nullptr &&
      std::memchr(text.data(), '\r', text.size()) == nullptr)
    return text;
  *scratch = without_line_breaks(text);
  return *scratch;
}

void append_border(const std::vector<size_t>& width, std::string* out) {
  *out += "+-";
  for (size_t c = 0; c < width.size(); ++c) {
    if (c > 0) *out += "+-";
    out->append(width[c] + 1, '-');
  }
  *out += '+';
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
  std::string out;
  for (const std::string& line : text_table_lines(0)) {
    out += line;
    out += '\n';
  }
  return out;
}

std::vector<std::string> SqlQueryImpl::text_table_lines(int indent) {
  cache_all_rows();
  const unsigned cols = num_cols();
  const int rows = num_rows() > 0 ? num_rows() : 0;
  std::vector<std::string> names(cols);
  std::vector<size_t> width(cols, 0);
  std::vector<bool> numeric(cols, true);

  for (unsigned c = 0; c < cols; ++c) {
    names[c] = without_line_breaks(col_name(c));
    width[c] = names[c].size();
  }
  // The cells are read twice, for the widths and for the lines, rather
  // than held: a large result would otherwise be in memory once more.
  std::string scratch;
  for (int r = 0; r < rows; ++r) {
    for (unsigned c = 0; c < cols; ++c) {
      const std::string text = text_at(r, c);
      const std::string& t = one_line(text, &scratch);
      if (t.size() > width[c]) width[c] = t.size();
      if (numeric[c] && !t.empty() && !reads_as_number(t)) numeric[c] = false;
    }
  }

  // Every line of the table has the same length.
  const std::string spaces(indent > 0 ? static_cast<size_t>(indent) : 0, ' ');
  size_t length = spaces.size() + 1;
  for (unsigned c = 0; c < cols; ++c) length += width[c] + 3;
  auto new_line = [&spaces, length]() {
    std::string line;
    line.reserve(length);
    line += spaces;
    return line;
  };
  auto border = [&new_line, &width]() {
    std::string line = new_line();
    append_border(width, &line);
    return line;
  };

  std::vector<std::string> lines;
  lines.reserve(static_cast<size_t>(rows) + 4);
  lines.push_back(border());
  std::string header = new_line();
  header += "| ";
  for (unsigned c = 0; c < cols; ++c) {
    if (c > 0) header += "| ";
    append_cell(names[c], width[c], true, &header);
  }
  header += '|';
  lines.push_back(std::move(header));
  lines.push_back(border());
  for (int r = 0; r < rows; ++r) {
    std::string line = new_line();
    line += "| ";
    for (unsigned c = 0; c < cols; ++c) {
      if (c > 0) line += "| ";
      const std::string text = text_at(r, c);
      append_cell(one_line(text, &scratch), width[c], numeric[c], &line);
    }
    line += '|';
    lines.push_back(std::move(line));
  }
  lines.push_back(border());
  return lines;
}
