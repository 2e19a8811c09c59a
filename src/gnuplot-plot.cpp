// PLOT and MULTIPLOT: query results become data sets of the data file, and
// the plot command after the directive is rewritten to show them.
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/regex.hpp>

#include "connection.h"
#include "directive-scan.h"
#include "gnuplot-datafile.h"
#include "gnuplot-processor.h"
#include "gnuplot-quote.h"
#include "line-buffer.h"
#include "line-text.h"
#include "multiplot-query.h"
#include "sql-database.h"

namespace {

// "plot" with anything after it, continued by a final backslash.
const boost::regex& plot_first_line() {
  static const boost::regex pattern(R"([[:blank:]]*plot.*\\[[:blank:]]*)");
  return pattern;
}

// One entry line: a single-quoted file name (inner quotes doubled), then
// groups for an old title clause right after the index, the kept options,
// and the ", \" continuation.
const boost::regex& plot_entry_line() {
  static const boost::regex pattern(
      R"re([[:blank:]]*'(?:[^']|'')+' index [0-9]+( title "[^"]*")?( .*?)(, \\)?[[:blank:]]*)re");
  return pattern;
}

// The start of an entry: file, data set and title; the options follow.
std::string entry_head(const std::string& data_file, const PlotBlock& block) {
  std::string head =
      " \\\n    " + quote_file_name(data_file) + " index " + std::to_string(block.data_index);
  if (!block.title.empty()) head += " title \"" + escape_double_quoted(block.title) + "\"";
  return head;
}

std::string new_entry(const std::string& data_file, const PlotBlock& block) {
  return entry_head(data_file, block) + " with " + block.style;
}

// The shared columns and the optional error-bar ones, looked up before any
// row.
struct GnuplotMultiplotColumns : MultiplotColumns {
  bool x_errors = false, y_errors = false;
  unsigned xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  std::string style;
};

GnuplotMultiplotColumns find_multiplot_columns(SqlQueryImpl& result,
                                               const std::vector<std::string>& group_names) {
  GnuplotMultiplotColumns columns;
  find_xy_columns(result, &columns);
  columns.x_errors = result.has_column("xmin") && result.has_column("xmax");
  columns.y_errors = result.has_column("ymin") && result.has_column("ymax");
  if (columns.x_errors) {
    columns.xmin = result.column_index("xmin");
    columns.xmax = result.column_index("xmax");
  }
  if (columns.y_errors) {
    columns.ymin = result.column_index("ymin");
    columns.ymax = result.column_index("ymax");
  }
  if (columns.x_errors && columns.y_errors) columns.style = "xyerrorbars";
  else if (columns.x_errors) columns.style = "xerrorbars";
  else if (columns.y_errors) columns.style = "yerrorbars";
  else columns.style = "linespoints";
  find_group_columns(result, group_names, &columns);
  return columns;
}

std::string multiplot_row(SqlQueryImpl& result, const GnuplotMultiplotColumns& columns) {
  auto field = [&result](unsigned column) { return data_file_value(result.text(column)); };
  std::string row = field(columns.x) + "\t" + field(columns.y);
  if (columns.x_errors) row += "\t" + field(columns.xmin) + "\t" + field(columns.xmax);
  if (columns.y_errors) row += "\t" + field(columns.ymin) + "\t" + field(columns.ymax);
  return row + "\n";
}

std::string group_title(const std::vector<std::string>& names,
                        const std::vector<std::string>& values) {
  std::string title;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i != 0) title += ",";
    title += names[i] + "=" + values[i];
  }
  return title;
}

}  // namespace

void GnuplotProcessor::process_plot(unsigned line, int indent, const std::string& query) {
  SqlQueryHandle result = global_connection->query(query);
  std::ostream& out = *data_stream;
  out << hash_rule_line() << "\n# PLOT " << query << "\n#\n";
  while (result->step()) {
    for (unsigned c = 0; c < result->num_cols(); ++c) {
      if (c != 0) out << '\t';
      out << data_file_value(result->text(c));
    }
    out << '\n';
  }
  std::vector<PlotBlock> blocks{PlotBlock{data_index, "", "linespoints"}};
  out << "\n\n";
  ++data_index;
  update_plot_command(line, indent, blocks, "PLOT");
}

void GnuplotProcessor::process_multiplot(unsigned line, int indent, const std::string& directive) {
  const MultiplotDirective parts = parse_multiplot_directive(directive);
  std::vector<std::string> group_names = split_multiplot_groups(parts.group_list);
  SqlQueryHandle result =
      global_connection->query(substitute_group_list(parts.query, parts.group_list));
  result->map_column_names();
  GnuplotMultiplotColumns columns = find_multiplot_columns(*result, group_names);

  std::ostream& out = *data_stream;
  out << hash_rule_line() << "\n# " << directive << "\n#\n";
  std::vector<PlotBlock> blocks;
  std::vector<std::string> previous;
  int rows = 0;
  while (result->step()) {
    std::vector<std::string> current;
    for (unsigned column : columns.groups) current.push_back(result->text(column));
    if (result->current_row() == 0 || current != previous) {
      if (result->current_row() != 0) {
        out << "\n\n";
        ++data_index;
      }
      previous = current;
      std::string title = group_title(group_names, current);
      blocks.push_back(PlotBlock{data_index, title, columns.style});
      out << "# index " << data_index << " " << data_file_value(title) << "\n";
    }
    out << multiplot_row(*result, columns);
    ++rows;
  }
  if (rows == 0) out << "- # (no data rows)\n";
  out << "\n\n";
  ++data_index;
  update_plot_command(line, indent, blocks, "MULTIPLOT");
}

void GnuplotProcessor::update_plot_command(unsigned line, int indent,
                                           const std::vector<PlotBlock>& blocks,
                                           const std::string& name) {
  const int begin = static_cast<int>(line);
  int end = begin;
  std::string command;
  size_t i = 0;
  if (begin < lines->size() && boost::regex_match((*lines)[begin], plot_first_line())) {
    if (!blocks.empty()) command = "plot";
    end = begin + 1;
    boost::smatch entry;
    while (end < lines->size() && boost::regex_match((*lines)[end], entry, plot_entry_line())) {
      ++end;
      if (i >= blocks.size()) continue;  // surplus old entries are dropped
      if (i != 0) command += ",";
      command += entry_head(data_file, blocks[i]) + entry.str(2);
      ++i;
      if (!entry[3].matched) break;
    }
  } else if (!blocks.empty()) {
    command = "plot";
  }
  for (; i < blocks.size(); ++i) {
    if (i != 0) command += ",";
    command += new_entry(data_file, blocks[i]);
  }
  if (!blocks.empty()) command += "\n";
  lines->replace_text(begin, end, indent, command, name);
}
