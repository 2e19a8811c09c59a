// TABULAR, TABTABLE and DEFMACRO: query results written as table rows or
// macro definitions, cells formatted by an optional REFORMAT clause, and
// the block of an earlier run found again and replaced.
#include <algorithm>
#include <cstdint>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <boost/regex.hpp>

#include "connection.h"
#include "directive-scan.h"
#include "latex-handlers.h"
#include "line-buffer.h"
#include "line-text.h"
#include "reformat.h"
#include "shorten.h"
#include "sql-database.h"

namespace {

// Patterns are compiled once per process, at their first use.
const boost::regex& cached_regex(const std::string& pattern) {
  static std::map<std::string, boost::regex> compiled;
  auto found = compiled.find(pattern);
  if (found == compiled.end()) found = compiled.emplace(pattern, boost::regex(pattern)).first;
  return found->second;
}

// \def lines of an earlier run.  An empty body counts too, so that a NULL
// or empty value does not cut the old block short.
const boost::regex& defmacro_line() {
  static const boost::regex pattern("[[:blank:]]*\\\\def\\\\[^{]+\\{[^}]*\\}.*");
  return pattern;
}

// The \def line's macro name.  An empty column name would redefine "\{",
// and one holding a brace, '\', '%', '#', a blank or a line end would plant
// TeX or hide the line from the next run, which then adds it once more.
// Digits and '_' stay allowed: TeX reads such names as delimited macros.
// The name is checked as written: a long number loses its blanks to
// shortening, and a name that shortening changes is a number.
std::string macro_name(const std::string& column) {
  if (column.empty()) throw std::runtime_error("DEFMACRO column name is empty.");
  std::string name = shorten_number(column);
  if (name.find_first_of("{}\\%# \t\r\n") != std::string::npos) {
    std::ostringstream message;
    message << "DEFMACRO column name \"" << column << "\" is not a LaTeX macro name.";
    throw std::runtime_error(message.str());
  }
  return name;
}

// A row whose first non-blank character is '%' would be read as a
// directive (or hide the old block's end line); LaTeX's own escape keeps
// the character as it is meant to be printed.
void keep_out_of_scan(std::string& row) {
  const size_t first = first_non_blank(row);
  if (first < row.size() && row[first] == '%') row.insert(first, 1, '\\');
}

// A query result with its clause applied: the query without the clause,
// run, and read whole with the extremes known unless it is to be read
// row by row.
struct FormattedResult {
  TableFormat format;
  CellFormatter formatter{format};
  SqlQueryHandle result;
  int rows = 0;  // 0 until read when read row by row
  unsigned cols = 0;
  bool plain = false;  // the cells are written as the result gives them
  bool row_by_row = false;

  // in_order: the caller reads every cell once, row after row, and no
  // more than that (TABULAR).  A result written as it is is then read
  // row by row, sparing the copy of it all.  Every row is stepped through
  // either way, so the query runs to its end as with a cached result.
  FormattedResult(std::string& query, bool in_order) {
    format.parse_clause(query);
    plain = format.formats_nothing();
    row_by_row = in_order && plain;
    result = global_connection->query(query);
    cols = result->num_cols();
    if (row_by_row) return;
    result->cache_all_rows();
    format.collect_extremes(result);
    rows = result->num_rows() > 0 ? result->num_rows() : 0;
  }

  FormattedResult(const FormattedResult&) = delete;
  FormattedResult& operator=(const FormattedResult&) = delete;

  // The cell's text to write, line breaks and all.
  std::string text(int row, unsigned col) {
    unsigned r = static_cast<unsigned>(row);
    std::string value = result->text_at(r, col);
    if (plain) return value;
    return formatter.format_cell(r, col, value);
  }

  // text of the row the result was stepped to, cut at its first NUL byte
  // as a cached cell is.
  std::string stepped_text(unsigned col) const {
    std::string value = result->text(col);
    const std::string::size_type nul = value.find('\0');
    if (nul != std::string::npos) value.resize(nul);
    return value;
  }

  std::string cell(int row, unsigned col) { return without_line_breaks(text(row, col)); }
};

// Every formatted cell of a result, run together in one text in row
// order, with their lengths and each column's widest length.  A large
// result costs its bytes and four more per cell, not a string per cell.
// A cell is shorter than 4 GiB: no back end returns longer values.
struct TableCells {
  std::string text;
  std::vector<uint32_t> lengths;  // by row * columns + column
  std::vector<size_t> widths;
  int rows = 0;
};

// Formats every cell once (the errors of a clause come from here).
TableCells read_cells(FormattedResult& table) {
  TableCells cells;
  cells.widths.assign(table.cols, 0);
  auto keep = [&cells](const std::string& cell, unsigned c) {
    cells.lengths.push_back(static_cast<uint32_t>(cell.size()));
    cells.widths[c] = std::max(cells.widths[c], cell.size());
    cells.text += cell;
  };
  if (table.row_by_row) {
    while (table.result->step()) {
      for (unsigned c = 0; c < table.cols; ++c) keep(table.stepped_text(c), c);
      ++table.rows;
    }
  } else {
    cells.lengths.reserve(static_cast<size_t>(table.rows) * table.cols);
    for (int r = 0; r < table.rows; ++r) {
      for (unsigned c = 0; c < table.cols; ++c) keep(table.text(r, c), c);
    }
  }
  cells.rows = table.rows;
  // The lengths stay: a break becomes one blank.
  blank_line_breaks(cells.text);
  return cells;
}

// What followed the last tail_mark on an old row (a rule command after the
// row end, say); false when the row holds no mark.
bool old_tail(const std::string& old, const std::string& tail_mark, std::string* tail) {
  const std::string::size_type at = old.rfind(tail_mark);
  if (at == std::string::npos) return false;
  tail->assign(old, at + tail_mark.size(), std::string::npos);
  return true;
}

// Every row as one line: indent spaces, cells right-aligned to their
// column's widest cell, cell_sep between them, row_end after the last.
//
// The old rows of an earlier run are lines [old_begin, old_end) of the
// buffer.  Each new row gets what followed the last tail_mark on the old
// row at its position, as long as the old rows hold the mark (an empty
// mark carries nothing).  An old row hands its memory on to the new row at
// its position and is left empty: the caller replaces it right after.
std::vector<std::string> table_rows(const TableCells& cells, int indent,
                                    const std::string& cell_sep, const std::string& row_end,
                                    const std::string& tail_mark, LineBuffer& buffer,
                                    int old_begin, int old_end) {
  const size_t columns = cells.widths.size();
  const size_t spaces = indent > 0 ? static_cast<size_t>(indent) : 0;
  size_t length = spaces + row_end.size();
  for (size_t c = 0; c < columns; ++c) length += cells.widths[c] + (c > 0 ? cell_sep.size() : 0);
  std::vector<std::string> lines;
  lines.reserve(static_cast<size_t>(cells.rows) + 1);
  bool carrying = !tail_mark.empty();
  std::string tail;
  size_t at = 0;
  size_t next = 0;
  for (int r = 0; r < cells.rows; ++r) {
    std::string line;
    tail.clear();
    if (old_begin + r < old_end) {
      std::string& old = buffer[old_begin + r];
      carrying = carrying && old_tail(old, tail_mark, &tail);
      line.swap(old);
      line.clear();
    } else {
      carrying = false;
    }
    // Every row has the same length: each cell fills its column's width.
    line.resize(length);
    char* out = &line[0];
    out = std::fill_n(out, spaces, ' ');
    for (size_t c = 0; c < columns; ++c, ++next) {
      if (c > 0) out = std::copy(cell_sep.begin(), cell_sep.end(), out);
      out = std::fill_n(out, cells.widths[c] - cells.lengths[next], ' ');
      out = std::copy_n(cells.text.data() + at, cells.lengths[next], out);
      at += cells.lengths[next];
    }
    std::copy(row_end.begin(), row_end.end(), out);
    keep_out_of_scan(line);
    line += tail;
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace

void LatexProcessor::process_tabular(unsigned line, int indent, const std::string& query,
                                     const std::string& name, const std::string& cell_sep,
                                     const std::string& row_end, const std::string& tail_mark) {
  std::string sql = query;
  FormattedResult table(sql, true);
  const TableCells cells = read_cells(table);
  const std::string end_line = shorten_for_comment("% END " + name + " " + sql);

  const int begin = static_cast<int>(line);
  auto is_end_line = [&name](const std::string& text) {
    return boost::regex_match(text, cached_regex("[[:blank:]]*% END " + name + " .*"));
  };
  const int replace_end = find_closed_block_end(*lines, begin, '%', is_end_line);
  // The old rows stand above the old end line.
  const int old_end = replace_end > begin ? replace_end - 1 : begin;
  std::vector<std::string> block =
      table_rows(cells, indent, cell_sep, row_end, tail_mark, *lines, begin, old_end);
  // The rows carry their indent already; the end line gets it here.
  block.push_back(std::string(indent > 0 ? static_cast<size_t>(indent) : 0, ' ') + end_line);
  lines->replace_lines(begin, replace_end, std::move(block), name);
}

void LatexProcessor::process_defmacro(unsigned line, int indent, const std::string& query) {
  std::string sql = query;
  FormattedResult table(sql, false);
  // Every name is checked, with or without rows: whether the document is
  // refused must not depend on the data.
  std::vector<std::string> names;
  for (unsigned c = 0; c < table.cols; ++c) names.push_back(macro_name(table.result->col_name(c)));
  std::string text;
  if (table.rows > 0) {
    for (unsigned c = 0; c < table.cols; ++c) {
      if (c > 0) text += '\n';
      text += "\\def\\" + names[c] + "{" + table.cell(0, c) + "}";
    }
  }
  const int begin = static_cast<int>(line);
  const int end = find_run_end(*lines, begin, [](const std::string& old) {
    return boost::regex_match(old, defmacro_line());
  });
  lines->replace_text(begin, end, indent, text, "DEFMACRO");
}
