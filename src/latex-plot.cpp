// PLOT and MULTIPLOT: the coordinate lists of \addplot commands, filled
// from query results.
#include <algorithm>
#include <iostream>
#include <stdexcept>
#include <utility>
#include <vector>

#include <boost/regex.hpp>

#include "connection.h"
#include "directive-scan.h"
#include "latex-handlers.h"
#include "line-buffer.h"
#include "line-text.h"
#include "multiplot-query.h"
#include "reformat-format.h"
#include "shorten.h"
#include "sql-database.h"

namespace {

// Each pattern is compiled at its first use and kept for the run.
const boost::regex& plot_line_pattern() {
  static const boost::regex pattern(
      R"re([[:blank:]]*(\\addplot.*coordinates \{)[^}]+(\}[^;]*;.*))re");
  return pattern;
}

const boost::regex& multiplot_line_pattern() {
  static const boost::regex pattern(
      R"re([[:blank:]]*(\\addplot.*coordinates \{)[^}]+(\};.*))re");
  return pattern;
}

const boost::regex& legend_line_pattern() {
  static const boost::regex pattern(R"re([[:blank:]]*(\\addlegendentry\{).*(\};.*))re");
  return pattern;
}

// " (x,y)" for one point; every value through shorten_number.
void append_point(std::string* coordinates, const std::vector<std::string>& values) {
  *coordinates += " (";
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) *coordinates += ',';
    *coordinates += shorten_number(without_line_breaks(values[i]));
  }
  *coordinates += ')';
}

// A coordinate text holding one of these could end the coordinate list or
// the line early, so that the next run takes the rest of the old list for
// the line's tail and the line grows by a copy each time, or it could
// plant a TeX command or comment in the plot line.
bool fits_coordinates(const std::string& text) {
  return text.find_first_of("{}%\\\r\n") == std::string::npos;
}

// The row is skipped; the warning names it, as the NULL warning does.
void warn_unfit_coordinate(const char* directive, const std::string& column, int row) {
  std::cerr << directive << " warning: '" << column
            << "' holds '{', '}', '%', '\\' or a line end in row " << row << "." << std::endl;
}

enum LegendSource { LEGEND_GROUPS, LEGEND_TITLE, LEGEND_PTITLE };

// What one MULTIPLOT directive asks for.
struct MultiplotRequest {
  std::vector<std::string> groups;
  LegendSource legend = LEGEND_GROUPS;
  std::string query;  // with MULTIPLOT replaced by the group list
};

MultiplotRequest parse_multiplot(const std::string& text) {
  const MultiplotDirective directive = parse_multiplot_directive(text);
  MultiplotRequest request;
  std::string group_text = directive.group_list;
  request.groups = split_multiplot_groups(group_text);
  std::string& last = request.groups.back();
  std::string suffix;
  if (ends_with(last, "|title")) {
    suffix = "|title";
    request.legend = LEGEND_TITLE;
  } else if (ends_with(last, "|ptitle")) {
    suffix = "|ptitle";
    request.legend = LEGEND_PTITLE;
  }
  if (!suffix.empty()) {
    last.erase(last.size() - suffix.size());
    group_text.erase(group_text.rfind(suffix));
  }
  request.query = substitute_group_list(directive.query, group_text);
  return request;
}

// The shared columns and the legend's title column, checked in this
// order: x, y, the marked title column, the groups.
struct LatexMultiplotColumns : MultiplotColumns {
  unsigned title = 0;
};

LatexMultiplotColumns find_columns(SqlQueryImpl& result, const MultiplotRequest& request) {
  LatexMultiplotColumns columns;
  find_xy_columns(result, &columns);
  if (request.legend == LEGEND_TITLE) {
    if (!result.has_column("title")) {
      throw std::runtime_error(
          "MULTIPLOT failed: title mark set but result contains no 'title' column.");
    }
    columns.title = result.column_index("title");
  } else if (request.legend == LEGEND_PTITLE) {
    if (!result.has_column("ptitle")) {
      throw std::runtime_error(
          "MULTIPLOT failed: ptitle mark set but result contains no 'ptitle' column.");
    }
    columns.title = result.column_index("ptitle");
  }
  find_group_columns(result, request.groups, &columns);
  return columns;
}

struct Series {
  std::string coordinates;
  std::string legend;
};

std::string series_legend(SqlQueryImpl& result, const MultiplotRequest& request,
                          const LatexMultiplotColumns& columns,
                          const std::vector<std::string>& values) {
  if (request.legend == LEGEND_TITLE) return latex_escape_text(result.text(columns.title));
  if (request.legend == LEGEND_PTITLE) return result.text(columns.title);
  std::string legend;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) legend += ',';
    legend += latex_escape_text(request.groups[i]) + "=" + latex_escape_text(values[i]);
  }
  return legend;
}

// Consecutive rows with equal group values form one series; rows with a
// NULL x or y, or one that does not fit a coordinate list, are skipped with
// a warning.
std::vector<Series> read_series(SqlQueryImpl& result, const MultiplotRequest& request,
                                const LatexMultiplotColumns& columns) {
  std::vector<Series> series;
  std::vector<std::string> current;
  while (result.step()) {
    const char* null_column = result.is_null(columns.x)   ? "x"
                              : result.is_null(columns.y) ? "y"
                                                          : nullptr;
    if (null_column) {
      std::cerr << "MULTIPLOT warning: '" << null_column << "' is NULL in row "
                << result.current_row() << "." << std::endl;
      continue;
    }
    const char* unfit_column = !fits_coordinates(result.text(columns.x))   ? "x"
                               : !fits_coordinates(result.text(columns.y)) ? "y"
                                                                           : nullptr;
    if (unfit_column) {
      warn_unfit_coordinate("MULTIPLOT", unfit_column, result.current_row());
      continue;
    }
    std::vector<std::string> values;
    for (unsigned column : columns.groups) values.push_back(result.text(column));
    if (series.empty() || values != current) {
      current = values;
      series.push_back(Series{
          std::string(), without_line_breaks(series_legend(result, request, columns, values))});
    }
    append_point(&series.back().coordinates, {result.text(columns.x), result.text(columns.y)});
  }
  return series;
}

bool matches(const LineBuffer& buffer, int i, const boost::regex& pattern,
             boost::smatch* match) {
  return i < buffer.size() && boost::regex_match(buffer[i], *match, pattern);
}

}  // namespace

void LatexProcessor::process_plot(unsigned line, int indent, const std::string& query) {
  SqlQueryHandle result = global_connection->query(query);
  // The new line is built in one piece, the points written straight into
  // it: a large result makes one long line, which is not copied again.
  const int begin = static_cast<int>(line);
  boost::smatch match;
  const bool replaces = matches(*lines, begin, plot_line_pattern(), &match);
  std::string text;
  // A rerun's points mostly take the room of the old ones; reserving it
  // spares a long line the copies of growing step by step.
  if (replaces) text.reserve((*lines)[begin].size() + static_cast<size_t>(std::max(indent, 0)));
  text.append(indent > 0 ? static_cast<size_t>(indent) : 0, ' ');
  text += replaces ? match[1].str() : "\\addplot coordinates {";
  std::vector<std::string> values(result->num_cols());
  while (result->step()) {
    for (unsigned c = 0; c < values.size(); ++c) values[c] = result->text(c);
    unsigned unfit = 0;
    while (unfit < values.size() && fits_coordinates(values[unfit])) ++unfit;
    if (unfit < values.size()) {
      warn_unfit_coordinate("PLOT", result->col_name(unfit), result->current_row());
      continue;
    }
    append_point(&text, values);
  }
  text += replaces ? " " + match[2].str() : " };";
  result.reset();
  std::vector<std::string> block;
  block.push_back(std::move(text));
  lines->replace_lines(begin, replaces ? begin + 1 : begin, std::move(block), "PLOT");
}

void LatexProcessor::process_multiplot(unsigned line, int indent, const std::string& text) {
  const MultiplotRequest request = parse_multiplot(text);
  std::vector<Series> series;
  {
    SqlQueryHandle result = global_connection->query(request.query);
    result->map_column_names();
    const LatexMultiplotColumns columns = find_columns(*result, request);
    series = read_series(*result, request, columns);
  }
  if (global_verbosity > 0) {
    for (const Series& s : series) {
      std::cerr << "coordinates {" << s.coordinates << " }legend {" << s.legend << " }";
    }
  }

  // Refresh the old run of plot lines, each with the legend line below it,
  // then drop the surplus ones or add the missing ones.
  std::string output;
  const int begin = static_cast<int>(line);
  int i = begin;
  size_t s = 0;
  boost::smatch plot;
  boost::smatch legend;
  while (matches(*lines, i, multiplot_line_pattern(), &plot)) {
    const bool has_legend = matches(*lines, i + 1, legend_line_pattern(), &legend);
    if (s < series.size()) {
      output += plot[1].str() + series[s].coordinates + " " + plot[2].str() + "\n";
      if (has_legend) {
        output += legend[1].str() + series[s].legend + legend[2].str() + "\n";
      } else {
        output += "\\addlegendentry{" + series[s].legend + "};\n";
      }
      ++s;
    }
    i += has_legend ? 2 : 1;
  }
  for (; s < series.size(); ++s) {
    output += "\\addplot coordinates {" + series[s].coordinates + " };\n";
    output += "\\addlegendentry{" + series[s].legend + "};\n";
  }
  lines->replace_text(begin, i, indent, output, "MULTIPLOT");
}
