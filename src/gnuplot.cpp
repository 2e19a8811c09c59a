#include "gnuplot.h"

#include <iostream>
#include <sstream>
#include <stdexcept>

#include "connection.h"
#include "directive-scan.h"
#include "file-replacement.h"
#include "gnuplot-datafile.h"
#include "gnuplot-processor.h"
#include "line-buffer.h"
#include "process-exit.h"
#include "sql-database.h"

void process_gnuplot(const std::string& name, LineBuffer& buffer,
                     std::unique_ptr<FileReplacement>* data_file) {
  GnuplotProcessor processor;
  processor.process(name, buffer, data_file);
}

void GnuplotProcessor::process(const std::string& name, LineBuffer& buffer,
                               std::unique_ptr<FileReplacement>* pending) {
  lines = &buffer;
  data_file = data_file_name(name);
  if (check_output) {
    data_stream.reset(new std::ostringstream);
  } else {
    open_data_file();
  }
  data_index = 0;
  write_data_header(*data_stream, name);
  if (scan_directives()) throw ProcessExit{1};
  if (check_output) {
    compare_data_file(data_file, static_cast<std::ostringstream&>(*data_stream).str());
  } else {
    finish_data_file(pending);
  }
  data_stream.reset();
}

void GnuplotProcessor::open_data_file() {
  std::unique_ptr<FileReplacement> file(new FileReplacement);
  ReplaceOptions options;
  options.replace_untrusted_link = true;
  std::string error = file->open(data_file, options);
  if (!error.empty()) {
    throw std::runtime_error("Fatal error opening datafile " + data_file + ": " + error);
  }
  data_stream = std::move(file);
}

void GnuplotProcessor::finish_data_file(std::unique_ptr<FileReplacement>* pending) {
  std::unique_ptr<FileReplacement> file(static_cast<FileReplacement*>(data_stream.release()));
  // Written, synced and closed now: a run of many scripts keeps no
  // descriptor open for each data file that waits for its commit.
  file->finish();
  if (pending != nullptr) {
    *pending = std::move(file);
  } else {
    file->commit();
  }
}

bool GnuplotProcessor::scan_directives() {
  return ::scan_directives(*lines, kGnuplotComments, [this](const Directive& directive) {
    return dispatch(directive);
  });
}

bool GnuplotProcessor::dispatch(const Directive& directive) {
  const std::string& keyword = directive.keyword;
  if (keyword != "SQL" && keyword != "IMPORT-DATA" && keyword != "CONNECT" &&
      keyword != "PLOT" && keyword != "MULTIPLOT" && keyword != "MACRO") {
    report_unknown_keyword(keyword);
    return true;
  }
  echo_directive(directive, kGnuplotComments);
  const unsigned line = directive.line;
  const int indent = directive.indent;
  if (keyword == "SQL") process_sql(directive.argument);
  if (keyword == "IMPORT-DATA") return process_import_data(directive.text) == 0;
  if (keyword == "CONNECT") return process_connect(directive.argument);
  if (keyword == "PLOT") process_plot(line, indent, directive.argument);
  if (keyword == "MULTIPLOT") process_multiplot(line, indent, directive.text);
  if (keyword == "MACRO") process_macro(line, indent, directive.argument);
  return true;
}

void GnuplotProcessor::process_sql(const std::string& statement) {
  run_sql_directive(statement);
}

bool GnuplotProcessor::process_connect(const std::string& specification) {
  return connect_database(specification);
}

int GnuplotProcessor::process_import_data(const std::string& text) {
  return run_import_data(text);
}
