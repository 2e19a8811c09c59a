#include "driver.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "check-diff.h"
#include "connection.h"
#include "file-replacement.h"
#include "gnuplot.h"
#include "latex.h"
#include "line-text.h"
#include "option-parser.h"
#include "output-conflicts.h"
#include "output-descriptor.h"
#include "path-walk.h"
#include "stdio-read-buffer.h"
#include "write-back.h"

std::string forced_file_type;

namespace {

enum DriverOption {
  OPT_HELP = 0,
  OPT_VERBOSE = 1,
  OPT_FILE_TYPE = 2,
  OPT_OUTPUT = 3,
  OPT_CHECK = 4,
  OPT_DATABASE = 5,
  OPT_RANGE = 6,
  OPT_WORK_DIR = 7,
};

const OptionSpec kDriverOptions[] = {
    {OPT_HELP, "-?", OPTARG_NONE},          {OPT_HELP, "-h", OPTARG_NONE},
    {OPT_VERBOSE, "-v", OPTARG_NONE},       {OPT_FILE_TYPE, "-f", OPTARG_SEPARATE},
    {OPT_OUTPUT, "-o", OPTARG_SEPARATE},    {OPT_CHECK, "-C", OPTARG_NONE},
    {OPT_DATABASE, "-D", OPTARG_SEPARATE},  {OPT_RANGE, "-R", OPTARG_SEPARATE},
    {OPT_WORK_DIR, "-W", OPTARG_SEPARATE},  {-1, nullptr, OPTARG_NONE},
};

struct FileType {
  const char* suffix;
  const char* type;
};

const FileType kFileTypes[] = {
    {".tex", "latex"},     {".latex", "latex"}, {".ltx", "latex"},
    {".gp", "gnuplot"},    {".gpi", "gnuplot"}, {".gnu", "gnuplot"},
    {".plt", "gnuplot"},   {".plot", "gnuplot"}, {".gnuplot", "gnuplot"},
};

const char kStandardOutput[] = "standard output";

// -f's type, else the type of the name's suffix, else "".
std::string document_type(const std::string& name) {
  if (!forced_file_type.empty()) return forced_file_type;
  for (const FileType& entry : kFileTypes) {
    if (ends_with(name, entry.suffix)) return entry.type;
  }
  return "";
}

std::string error_text() { return std::strerror(errno); }

int print_usage(const char* program) {
  std::cerr << "Usage: " << program << " [options] [files...]\n"
            << "\n"
            << "Options: \n"
            << " import      Call IMPORT-DATA subprogram to load SQL tables.\n"
            << "  -v         Increase verbosity.\n"
            << "  -f <type>  Force input file type = latex or gnuplot.\n"
            << "  -o <file>  Output all processed files to this stream.\n"
            << "  -C         Verify that -o output file matches processed data (for tests).\n"
            << "  -D <type>  Select SQL database type and file or database.\n"
            << "  -R <name>  Process only named RANGE in files.\n"
            << "  -W <dir>   Change working directory at start-up.\n"
            << std::endl;
  return 1;
}

struct DriverSettings {
  std::string output_name;
  std::string database;
  std::string work_directory;
  std::vector<std::string> documents;
};

// Parses the options into settings and the shared globals.  Returns -1 to
// go on, or the exit status after the usage text or an invalid option.
int parse_options(int argc, char** argv, DriverSettings* settings) {
  OptionParser parser(argc, argv, kDriverOptions, OPTFLAG_NO_SLASH);
  while (parser.next_option()) {
    if (parser.last_error != OPTERR_NONE) {
      std::cerr << argv[0] << ": invalid command line argument '" << parser.option_text << "'"
                << std::endl;
      return 1;
    }
    const char* arg = parser.option_arg;
    switch (parser.option_id) {
      case OPT_HELP: return print_usage(argv[0]);
      case OPT_VERBOSE: ++global_verbosity; break;
      case OPT_FILE_TYPE: forced_file_type = arg; break;
      case OPT_OUTPUT: settings->output_name = arg; break;
      case OPT_CHECK: check_output = true; break;
      case OPT_DATABASE: settings->database = arg; break;
      case OPT_RANGE: selected_ranges.push_back(arg); break;
      case OPT_WORK_DIR: settings->work_directory = arg; break;
    }
  }
  for (int i = parser.arg_end; i < argc; ++i) settings->documents.push_back(argv[i]);
  return -1;
}

// Where processed documents go for the whole run.  A null stream means that
// every named document is written back to its own file.
struct OutputTarget {
  std::ostream* stream = nullptr;
  std::string name;  // for the message when writing to stream fails
  std::unique_ptr<FileReplacement> file;  // committed after the last document
  std::unique_ptr<DescriptorStream> descriptor;
  std::unique_ptr<std::ostringstream> collected;
  // The documents' data files, finished and committed before file.
  std::vector<std::unique_ptr<FileReplacement>> data_files;
};

// An -o name such as /dev/fd/3 must name the caller's descriptor: taken
// before the run opens any file, which could get that number otherwise.
void claim_output_descriptor(const std::string& output_name, OutputTarget* target) {
  int fd = check_output ? -1 : named_descriptor(output_name);
  if (fd < 0) return;
  target->descriptor.reset(new DescriptorStream);
  std::string error = target->descriptor->open(fd);
  if (!error.empty()) throw std::runtime_error("Error opening output stream: " + error);
  target->stream = target->descriptor.get();
  target->name = output_name;
}

void open_target(const std::string& output_name, OutputTarget* target) {
  if (target->descriptor) return;
  if (check_output) {
    if (output_name.empty()) {
      throw std::runtime_error("Fatal: checking output requires an output filename.");
    }
    target->collected.reset(new std::ostringstream);
    target->stream = target->collected.get();
  } else if (output_name == "-") {
    target->stream = &std::cout;
    target->name = kStandardOutput;
  } else if (!output_name.empty()) {
    target->file.reset(new FileReplacement);
    std::string error = target->file->open(output_name, ReplaceOptions());
    if (!error.empty()) throw std::runtime_error("Error opening output stream: " + error);
    target->stream = target->file.get();
    target->name = output_name;
  }
}

// Writes buffer to out; a failed write (a full disk behind a redirection)
// must not pass for a finished run.
void write_out(const LineBuffer& buffer, std::ostream& out, const std::string& out_name) {
  buffer.write(out);
  if (!out) throw std::runtime_error("Error writing " + out_name + ": " + error_text());
}

// A gnuplot document's data file goes first, then the document; a document
// that then cannot be written names the data file already replaced.
void commit_then_write(FileReplacement* data_file, const std::function<void()>& write_document) {
  if (data_file == nullptr) return write_document();
  data_file->commit();
  try {
    write_document();
  } catch (const std::runtime_error& error) {
    throw std::runtime_error(std::string(error.what()) + "; its data file " + data_file->name() +
                             " has been replaced already");
  }
}

// Opens the document name for reading; a link that another user planted
// is not followed.
std::FILE* open_document(const std::string& name) {
  WalkedPath walked;
  std::string error = walk_path(name, UntrustedLink::kRefuse, &walked);
  if (error.empty() && walked.fd < 0) error = std::strerror(ENOENT);
  std::FILE* file = nullptr;
  if (error.empty()) {
    int flags = O_RDONLY | O_NOCTTY | O_CLOEXEC | (walked.kernel_link ? 0 : O_NOFOLLOW);
    int fd = openat(walked.dir_fd, walked.base.c_str(), flags);
    file = fd >= 0 ? fdopen(fd, "rb") : nullptr;
    if (file == nullptr) {
      error = error_text();
      if (fd >= 0) close(fd);
    }
  }
  if (!error.empty()) throw std::runtime_error("Error reading " + name + ": " + error);
  return file;
}

// With -o nothing is committed before every document is done: the text
// goes to the -o stream now, the data file waits for the end of the run.
void write_to_target(const LineBuffer& buffer, std::unique_ptr<FileReplacement> data_file,
                     OutputTarget& target) {
  write_out(buffer, *target.stream, target.name);
  if (data_file) target.data_files.push_back(std::move(data_file));
}

// The document's bytes exactly as read, and the state of the file they came
// from: the file written back must be the one read, unchanged, whatever its
// name leads to by the time processing ends.
ReadDocument read_document(const std::string& name) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(open_document(name), &std::fclose);
  ReadDocument read;
  if (!identify_descriptor(fileno(file.get()), &read.identity)) {
    throw std::runtime_error("Error reading " + name + ": " + error_text());
  }
  std::vector<char> block(1 << 16);
  size_t n;
  while ((n = std::fread(block.data(), 1, block.size(), file.get())) > 0) {
    read.bytes.append(block.data(), n);
  }
  if (std::ferror(file.get())) {
    throw std::runtime_error("Error reading " + name + ": " + error_text());
  }
  return read;
}

void process_document(const std::string& name, OutputTarget& target) {
  const ReadDocument read = read_document(name);
  std::unique_ptr<FileReplacement> data_file;
  LineBuffer buffer;
  {
    std::istringstream input(read.bytes);
    buffer = process_stream(name, input, &data_file);
  }
  if (target.stream != nullptr) return write_to_target(buffer, std::move(data_file), target);
  // Checked (and by rename written) before the data file is committed, so
  // that a document found replaced or changed, or one that cannot be
  // written for want of room, leaves its data file old too.
  WriteBack back(name, read, buffer);
  commit_then_write(data_file.get(), [&] { back.commit(); });
}

void process_stdin(OutputTarget& target) {
  std::cerr << "Reading text from stdin ..." << std::endl;
  StdioReadBuffer read_buffer(stdin);
  std::istream input(&read_buffer);
  std::unique_ptr<FileReplacement> data_file;
  LineBuffer buffer = process_stream("stdin", input, &data_file);
  if (target.stream != nullptr) return write_to_target(buffer, std::move(data_file), target);
  commit_then_write(data_file.get(), [&] { write_out(buffer, std::cout, kStandardOutput); });
}

// After the last document: the data files, then the -o file, so that the
// -o file never refers to data files that are not there yet.  The -o text
// is written out first: one that cannot be (no room for its last block)
// must fail before any data file is replaced.
void commit_target(OutputTarget& target) {
  if (target.file) target.file->finish();
  for (std::unique_ptr<FileReplacement>& data_file : target.data_files) data_file->commit();
  if (target.file) target.file->commit();
}

// An -o file that is also a document would be emptied before the document
// is read, or replaced by the other documents' text; one that is a data
// file, or a data file of two documents, would hold only the last text
// written.  Check mode only reads the -o file and the data files, which is
// how a document is checked against itself.
void refuse_conflicting_outputs(const DriverSettings& settings) {
  if (check_output) return;
  refuse_output_among_documents(settings.output_name, settings.documents);
  std::vector<std::string> gnuplot_documents;
  if (settings.documents.empty() && document_type("stdin") == "gnuplot") {
    gnuplot_documents.push_back("stdin");
  }
  for (const std::string& name : settings.documents) {
    if (document_type(name) == "gnuplot") gnuplot_documents.push_back(name);
  }
  refuse_shared_data_files(settings.output_name, gnuplot_documents);
}

// Closes the connection however the run ends.
struct ConnectionGuard {
  ~ConnectionGuard() { disconnect_database(); }
};

}  // namespace

LineBuffer process_stream(const std::string& name, std::istream& in,
                          std::unique_ptr<FileReplacement>* data_file) {
  LineBuffer buffer;
  std::string line;
  while (std::getline(in, line)) {
    // A binary file would lose its CRLF pairs and more when written back.
    if (line.find('\0') != std::string::npos) {
      throw std::runtime_error("Error reading " + name +
                               ": not a text document (it holds a NUL byte)");
    }
    bool ended = !in.eof();
    bool had_cr = !line.empty() && line.back() == '\r';
    if (buffer.lines.empty()) buffer.crlf = had_cr && ended;
    // A lone CR before the line end is a CRLF line end.  In an LF document
    // write() gives no CR back, so a run of CRs is the line's own text there:
    // taking one off would lose one more on every run.
    const bool cr_run = line.size() >= 2 && line[line.size() - 2] == '\r';
    if (had_cr && (buffer.crlf || !cr_run)) line.pop_back();
    buffer.lines.push_back(line);
  }
  // A read error must not pass for the end of the document: the shortened
  // text would be written back over it.
  if (in.bad()) throw std::runtime_error("Error reading " + name + ": " + error_text());

  const std::string type = document_type(name);
  if (type == "latex") {
    process_latex(name, buffer);
  } else if (type == "gnuplot") {
    process_gnuplot(name, buffer, data_file);
  } else {
    throw std::runtime_error("--- Error processing " + name +
                             " : unknown file type, use -f <type>!");
  }
  std::cerr << "--- Finished processing " << name << " successfully." << std::endl;
  return buffer;
}

int driver_main(int argc, char** argv) {
  DriverSettings settings;
  int status = parse_options(argc, argv, &settings);
  if (status >= 0) return status;

  if (!settings.work_directory.empty() && chdir(settings.work_directory.c_str()) != 0) {
    throw std::runtime_error("Error chdir() to work directory: " + error_text());
  }
  // A closed standard input must fail before anything opens a file, which
  // would take its descriptor and be read in its place.
  if (settings.documents.empty() && fcntl(STDIN_FILENO, F_GETFD) == -1) {
    throw std::runtime_error("Error reading stdin: " + error_text());
  }
  OutputTarget target;
  claim_output_descriptor(settings.output_name, &target);
  refuse_conflicting_outputs(settings);
  ConnectionGuard connection;
  if (!connect_database(settings.database)) {
    throw std::runtime_error("Fatal: could not connect to a SQL database");
  }

  open_target(settings.output_name, &target);

  if (settings.documents.empty()) {
    process_stdin(target);
  } else {
    for (const std::string& name : settings.documents) process_document(name, target);
  }

  // The -o file replaces the old one only once every document is in it.
  commit_target(target);
  if (check_output) {
    return matches_expected_file(settings.output_name, target.collected->str(), "file") ? 0 : 1;
  }
  return 0;
}
