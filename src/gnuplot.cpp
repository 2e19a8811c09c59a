#include "gnuplot.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "connection.h"
#include "directive-scan.h"
#include "gnuplot-datafile.h"
#include "gnuplot-processor.h"
#include "line-buffer.h"
#include "process-exit.h"
#include "sql-database.h"

void process_gnuplot(const std::string& name, LineBuffer& buffer) {
  GnuplotProcessor processor;
  processor.process(name, buffer);
}

void GnuplotProcessor::process(const std::string& name, LineBuffer& buffer) {
  lines = &buffer;
  data_file = data_file_name(name);
  if (check_output) {
    data_stream.reset(new std::ostringstream);
  } else {
    std::unique_ptr<std::ofstream> file(new std::ofstream(data_file, std::ios::binary | std::ios::trunc));
    if (!file->is_open()) {
      std::cerr << "Fatal error opening datafile " << data_file << ": " << std::strerror(errno)
                << std::endl;
      return;
    }
    data_stream = std::move(file);
  }
  data_index = 0;
  write_data_header(*data_stream, name);
  if (scan_directives()) throw ProcessExit{1};
  if (check_output) {
    compare_data_file(data_file, static_cast<std::ostringstream&>(*data_stream).str());
  } else {
    close_data_file();
  }
  data_stream.reset();
}

void GnuplotProcessor::close_data_file() {
  // A full disk shows only here: the data must not be lost silently while
  // the run reports success.
  std::ofstream& file = static_cast<std::ofstream&>(*data_stream);
  file.close();
  if (file.fail()) {
    throw std::runtime_error("Error writing " + data_file + ": " + std::strerror(errno));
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
  if (keyword == "SQL") process_sql(line, indent, directive.argument);
  if (keyword == "IMPORT-DATA") return process_import_data(line, indent, directive.text) == 0;
  if (keyword == "CONNECT") return process_connect(line, indent, directive.argument);
  if (keyword == "PLOT") process_plot(line, indent, directive.argument);
  if (keyword == "MULTIPLOT") process_multiplot(line, indent, directive.text);
  if (keyword == "MACRO") process_macro(line, indent, directive.argument);
  return true;
}

void GnuplotProcessor::process_sql(unsigned, int, const std::string& statement) {
  run_sql_directive(statement);
}

bool GnuplotProcessor::process_connect(unsigned, int, const std::string& specification) {
  return connect_database(specification);
}

int GnuplotProcessor::process_import_data(unsigned, int, const std::string& text) {
  return run_import_data(text);
}
