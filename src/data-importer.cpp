#include "data-importer.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "connection.h"
#include "file-glob.h"
#include "option-parser.h"
#include "sql-database.h"
#include "stdio-read-buffer.h"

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

// Opens name for reading; returns 0 or the error number of the failure.
// A directory opens on POSIX but cannot be read as text, so it fails here
// as it would on a platform that refuses to open it.
int open_input(const char* name, std::ifstream* in) {
  struct stat info;
  if (stat(name, &info) == 0 && S_ISDIR(info.st_mode)) return EISDIR;
  // Cleared because the stat above may have left an error number; a failing open must report its
  // own cause, with ENOENT standing in when errno stays 0.
  errno = 0;
  in->open(name, std::ios::in);
  if (in->is_open()) return 0;
  return errno != 0 ? errno : ENOENT;
}

std::string read_error(const char* name, int error) {
  std::ostringstream message;
  message << "Error reading " << name << ": " << std::strerror(error);
  return message.str();
}

// A read that fails part-way must not pass for the end of the input: the
// rows after it would be missing from a run that reports success.
void check_read(const std::istream& in, const char* name) {
  // Reaching the end of input sets eofbit and failbit but not badbit, so a normal end passes.
  // Callers zero errno before reading; EIO is used when the failure left no number.
  if (in.bad()) throw std::runtime_error(read_error(name, errno != 0 ? errno : EIO));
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
    : verbosity(global_verbosity), temporary_table(temporary) {}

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
    import_inputs(parser.arg_total - parser.arg_end - 1, argv + parser.arg_end + 1);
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

void DataImporter::import_inputs(int file_arguments, char** file_names) {
  if (file_arguments == 0) {
    std::cerr << "Reading data from stdin ...\n";
    file_rows = 0;
    StdioReadBuffer buffer(stdin);
    std::istream in(&buffer);
    errno = 0;
    read_stream(in);
    check_read(in, "stdin");
  } else {
    read_files(file_names, file_arguments);
  }
  if (!first_line_types) {
    total_rows = 0;
    file_rows = 0;
    insert_cached_lines();
  }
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

// Expands every argument before the first file is read, so that a bad
// pattern fails the run before anything is imported.
void DataImporter::read_files(char** arguments, int count) {
  FileGlob glob(FILEGLOB_KEEP_UNMATCHED | FILEGLOB_SKIP_DOTS);
  for (int i = 0; i < count; ++i) {
    // Without a guard function no check is made. A refusal ends the run even under -E, since
    // allow_empty is consulted only in read_file.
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
  std::ifstream in;
  int error = open_input(name, &in);
  if (error != 0) {
    if (!allow_empty) throw std::runtime_error(read_error(name, error));
    std::cerr << read_error(name, error) << "\n";
    return;
  }
  errno = 0;
  read_stream(in);
  check_read(in, name);
  std::cerr << (first_line_types ? "Imported " : "Cached ") << file_rows
            << " rows of data from " << name << "\n";
}

void DataImporter::read_stream(std::istream& in) {
  std::string line;
  while (std::getline(in, line)) {
    // Stripped before the marker test and the caching, so that under -d a CRLF line equals the
    // same line with an LF end.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!all_lines && result_marker_offset(line) == 0) continue;
    if (verbosity > 1) std::cerr << "line: " << line << "\n";
    handle_line(line);
  }
}

void DataImporter::handle_line(const std::string& line) {
  if (first_line_types) {
    // total_rows runs over all files, unlike file_rows, so a second file goes on filling the table
    // created for the first.
    if (total_rows == 0) {
      split_fields(line, &line_fields);
      for (const ResultField& field : line_fields) fields.add_field(field.name(), field.value);
      create_table();
    }
    if (insert_line(line)) {
      ++file_rows;
      ++total_rows;
    }
    return;
  }
  split_fields(line, &line_fields);
  for (const ResultField& field : line_fields) fields.add_field(field.name(), field.value);
  line_cache.push_back(line);
  // A repeat is cached like any other line, in its place among them, and
  // dropped on insertion; it will be no row, so it is not counted as one.
  if (drop_duplicates) {
    // add takes an index into line_cache, so the line must be pushed first. For lines A, B, A the
    // indices are 0, 1, 2 and repeated_lines becomes false, false, true, while the counters reach
    // 2. One flag per cached line keeps both vectors aligned.
    repeated_lines.push_back(!seen_lines.add(line_cache.size() - 1));
    if (repeated_lines.back()) return;
  }
  ++file_rows;
  ++total_rows;
}
