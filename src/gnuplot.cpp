#include "gnuplot.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "connection.h"
#include "data-importer.h"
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
  }
  data_stream.reset();
}

void GnuplotProcessor::process_sql(unsigned, int, const std::string& statement) {
  SqlQueryHandle result = global_connection->query(statement);
  std::cerr << "SQL command successful." << std::endl;
}

bool GnuplotProcessor::process_connect(unsigned, int, const std::string& specification) {
  return connect_database(specification);
}

// Placeholder until the shared directive scan lands.
bool GnuplotProcessor::scan_directives() { return false; }
int GnuplotProcessor::process_import_data(unsigned, int, const std::string&) { return 0; }
