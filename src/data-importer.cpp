#include "data-importer.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "connection.h"
#include "file-glob.h"
#include "line-reader.h"
#include "option-parser.h"
#include "sql-database.h"

namespace {

enum ImportOption {
  OPT_USAGE = 0,
  OPT_VERBOSE = 1,
  OPT_FIRST_LINE_TYPES = 2,
  OPT_ALL_LINES = 3,
  OPT_DROP_DUPLICATES = 4,
  OPT_ENUMERATE_FIELDS = 5,
  OPT_ALLOW_EMPTY = 6,
  OPT_TEMPORARY = 7,
  OPT_PERMANENT = 8,
  OPT_DATABASE = 9,
  OPT_APPEND = 10,
};

const OptionSpec kOptions[] = {
    {OPT_USAGE, "-?", OPTARG_NONE},
    {OPT_USAGE, "-h", OPTARG_NONE},
    {OPT_VERBOSE, "-v", OPTARG_NONE},
    {OPT_FIRST_LINE_TYPES, "-1", OPTARG_NONE},
    {OPT_ALL_LINES, "-a", OPTARG_NONE},
    {OPT_DROP_DUPLICATES, "-d", OPTARG_NONE},
    {OPT_ENUMERATE_FIELDS, "-C", OPTARG_NONE},
    {OPT_ALLOW_EMPTY, "-E", OPTARG_NONE},
    {OPT_TEMPORARY, "-T", OPTARG_NONE},
    {OPT_PERMANENT, "-P", OPTARG_NONE},
    {OPT_DATABASE, "-D", OPTARG_SEPARATE},
    {OPT_APPEND, "-A", OPTARG_NONE},
    {-1, nullptr, OPTARG_NONE},
};

std::string read_error(const char* name, int error) {
  std::ostringstream message;
  message << "Error reading " << name << ": " << std::strerror(error);
  return message.str();
}

// Closes the connection that the run made itself, however the run ends.
struct OwnConnection {
  bool owned = false;
  ~OwnConnection() {
    if (owned) disconnect_database();
  }
};

}  // namespace

DataImporter::DataImporter(bool temporary)
    : verbosity(global_verbosity),
      temporary_table(temporary),
      seen_lines([this](uint64_t location, std::string_view line) {
        return inputs->same_line(location, line);
      }) {}

DataImporter::~DataImporter() {}

int DataImporter::print_usage(const std::string& program) {
  std::cerr << "Usage: " << program << " [options] <table-name> [files...]\n"
            << "\n"
            << "Options: \n"
            << "  -1       Take field types from first line and process stream.\n"
            << "  -a       Process all line, regardless of RESULT marker.\n"
            << "  -C       Enumerate unnamed fields with col# instead of using key names.\n"
            << "  -E       Allow empty tables or globs without matching files.\n"
            << "  -d       Eliminate duplicate RESULT lines.\n"
            << "  -T       Import into TEMPORARY table (for in-file processing).\n"
            << "  -P       Import into non-TEMPORARY table (reverts the default -T).\n"
            << "  -A       Append rows if the table already exists (schema must match).\n"
            << "  -v       Increase verbosity.\n"
            << "\n";
  return 1;
}

int DataImporter::run(int argc, char** argv) {
  OptionParser parser(argc, argv, kOptions, OPTFLAG_NO_SLASH);
  std::string specification;
  while (parser.next_option()) {
    if (parser.last_error != OPTERR_NONE) {
      std::cerr << argv[0] << ": invalid command line argument '" << parser.option_text
                << "'\n";
      return 1;
    }
    switch (parser.option_id) {
      case OPT_VERBOSE: ++verbosity; break;
      case OPT_FIRST_LINE_TYPES: first_line_types = true; break;
      case OPT_ALL_LINES: all_lines = true; break;
      case OPT_DROP_DUPLICATES: drop_duplicates = true; break;
      case OPT_ENUMERATE_FIELDS: enumerate_fields = true; break;
      case OPT_ALLOW_EMPTY: allow_empty = true; break;
      case OPT_TEMPORARY: temporary_table = true; break;
      case OPT_PERMANENT: temporary_table = false; break;
      case OPT_DATABASE: specification = parser.option_arg; break;
      case OPT_APPEND: append_rows = true; break;
      default: return print_usage(argv[0]);
    }
  }
  if (parser.arg_end == parser.arg_total) return print_usage(argv[0]);
  table_name = argv[parser.arg_end];

  OwnConnection own;
  if (global_connection == nullptr) {
    if (!connect_database(specification)) {
      throw std::runtime_error("Fatal: could not connect to a SQL database");
    }
    own.owned = true;
    // Without -D the default may be the in-memory database, which ends
    // with the run: a report of imported rows would be a lie.
    if (specification.empty() && global_connection->type() == DB_SQLITE) {
      throw std::runtime_error("No database to import into: name one with -D (" +
                               lasting_database_forms() + ").");
    }
  }

  global_connection->execute("BEGIN");
  try {
    import_inputs(argv + parser.arg_end + 1, parser.arg_total - parser.arg_end - 1);
    // Under -1 a run without a data line made no table and no writer.
    if (row_writer) row_writer->finish();
    global_connection->execute("COMMIT");
  } catch (...) {
    roll_back();
    throw;
  }
  // What it prepared belongs to the connection, which may close below.
  row_writer.reset();

  std::cerr << "Imported in total " << total_rows << " rows of data containing "
            << fields.size() << " fields each.\n";
  return 0;
}

// The error that ends the import is the one to report; a ROLLBACK that
// fails as well (a lost connection, a transaction the back end has ended
// itself) adds nothing to it.
void DataImporter::roll_back() {
  // An unfinished writer ends what it began first; it must be gone before
  // the connection is.
  row_writer.reset();
  try {
    global_connection->execute("ROLLBACK");
  } catch (const std::exception&) {
  }
}

void DataImporter::import_inputs(char** names, int count) {
  // Without -1 every input is read a second time for its rows; -d finds
  // an earlier line's text where that line was read.
  inputs.reset(new ImportInputs(!first_line_types, drop_duplicates));
  if (count == 0) {
    std::cerr << "Reading data from stdin ...\n";
    file_rows = 0;
    inputs->open_stdin();
    read_stream();
  } else {
    read_files(names, count);
  }
  if (!first_line_types) {
    total_rows = 0;
    file_rows = 0;
    reread_and_insert_lines();
  }
  seen_lines.clear();
  inputs.reset();
}

// Expands every argument before the first file is read, so that a bad
// pattern fails the run before anything is imported.
void DataImporter::read_files(char** arguments, int count) {
  FileGlob glob(FILEGLOB_KEEP_UNMATCHED | FILEGLOB_SKIP_DOTS);
  for (int i = 0; i < count; ++i) {
    if (outside_access_guard != nullptr &&
        !outside_access_guard(ACCESS_IMPORT_FILE, arguments[i])) {
      throw std::runtime_error(read_error(arguments[i], EACCES));
    }
    if (glob.add(arguments[i]) != FILEGLOB_OK) {
      throw std::runtime_error("Error while globbing files");
    }
  }
  char** names = glob.files();
  for (int i = 0; i < glob.file_count(); ++i) read_file(names[i]);
}

void DataImporter::read_file(const char* name) {
  file_rows = 0;
  int error = inputs->open_file(name);
  if (error != 0) {
    if (!allow_empty) throw std::runtime_error(read_error(name, error));
    std::cerr << read_error(name, error) << "\n";
    return;
  }
  read_stream();
  std::cerr << (first_line_types ? "Imported " : "Cached ") << file_rows
            << " rows of data from " << name << "\n";
}

bool DataImporter::take_data_line(std::string_view* line) const {
  if (!line->empty() && line->back() == '\r') line->remove_suffix(1);
  return all_lines || result_marker_offset(*line) != 0;
}

void DataImporter::read_stream() {
  LineReader reader([this](char* buffer, size_t size) { return inputs->read(buffer, size); });
  const uint64_t base = inputs->base();
  std::string_view line;
  while (reader.next(&line)) {
    if (!take_data_line(&line)) continue;
    if (verbosity > 1) std::cerr << "line: " << line << "\n";
    handle_line(line, base + reader.line_offset());
  }
  inputs->close_input();
}

void DataImporter::handle_line(std::string_view line, uint64_t location) {
  if (first_line_types) {
    if (total_rows == 0) {
      split_fields(line, &line_fields);
      for (const ResultField& field : line_fields) fields.add_field(field.name(), field.value);
      create_table();
    }
    if (insert_line(line, location)) {
      ++file_rows;
      ++total_rows;
    }
    return;
  }
  split_fields(line, &line_fields);
  for (const ResultField& field : line_fields) fields.add_field(field.name(), field.value);
  // A repeat is marked in its place among the lines and dropped on
  // insertion; it will be no row, so it is not counted as one.
  if (drop_duplicates) {
    repeated_lines.push_back(!seen_lines.add(line, location));
    if (repeated_lines.back()) return;
  }
  ++file_rows;
  ++total_rows;
}
