#include "latex.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

#include "connection.h"
#include "directive-scan.h"
#include "latex-handlers.h"
#include "line-buffer.h"

void process_latex(const std::string&, LineBuffer& buffer) {
  LatexProcessor processor;
  processor.process(buffer);
}

void LatexProcessor::process(LineBuffer& buffer) {
  lines = &buffer;
  // A LaTeX document goes on after every directive.
  scan_directives(buffer, kLatexComments, [this](const Directive& directive) {
    dispatch(directive);
    return true;
  });
}

namespace {

bool is_latex_keyword(const std::string& keyword) {
  static const char* const kKeywords[] = {"SQL",  "IMPORT-DATA", "CONNECT",
                                          "TEXTTABLE", "PLOT", "MULTIPLOT",
                                          "TABULAR", "TABTABLE", "DEFMACRO"};
  return std::find(std::begin(kKeywords), std::end(kKeywords), keyword) != std::end(kKeywords);
}

}  // namespace

void LatexProcessor::dispatch(const Directive& d) {
  const std::string& keyword = d.keyword;
  if (!is_latex_keyword(keyword)) {
    report_unknown_keyword(keyword);
    return;
  }
  echo_directive(d, kLatexComments);
  if (keyword == "SQL") {
    process_sql(d.argument);
  } else if (keyword == "IMPORT-DATA") {
    // A failed import is reported by the importer; the document goes on.
    process_import_data(d.text);
  } else if (keyword == "CONNECT") {
    if (!process_connect(d.argument)) {
      throw std::runtime_error("Database connection lost.");
    }
  } else if (keyword == "TEXTTABLE") {
    process_texttable(d.line, d.indent, d.argument);
  } else if (keyword == "PLOT") {
    process_plot(d.line, d.indent, d.argument);
  } else if (keyword == "MULTIPLOT") {
    process_multiplot(d.line, d.indent, d.text);
  } else if (keyword == "TABULAR") {
    // The row end is the last "\\" of a line: a cell may hold "\\" too
    // (a value written as it is), and taking the first would pass the rest
    // of the row on as its tail, growing the row on every run.
    process_tabular(d.line, d.indent, d.argument, "TABULAR", " & ", " \\\\", "\\\\");
  } else if (keyword == "TABTABLE") {
    // A tab-separated row has no row end, so it has no tail either.
    process_tabular(d.line, d.indent, d.argument, "TABTABLE", "\t", "", "");
  } else {
    process_defmacro(d.line, d.indent, d.argument);
  }
}

void LatexProcessor::process_sql(const std::string& statement) {
  run_sql_directive(statement);
}

bool LatexProcessor::process_connect(const std::string& specification) {
  return connect_database(specification);
}

int LatexProcessor::process_import_data(const std::string& text) {
  return run_import_data(text);
}
