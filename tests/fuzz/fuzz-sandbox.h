// The sandbox in which the fuzz targets run docweave's own code in process.
//
// Documents made by a fuzzer carry SQL, connection specifications and file
// names of their own.  The sandbox keeps what they can do inside the
// process and a scratch directory, and makes a run repeatable:
//  - the working directory is a fresh scratch directory (removed at exit)
//    holding one RESULT log, results.log; standard input reads an empty
//    file there;
//  - every SQLite connection opened from then on gets SQLITE_LIMIT_LENGTH
//    of 1 MB, no attached databases, an authorizer that refuses ATTACH
//    (and with it VACUUM INTO), load_extension and the pragmas that reach
//    files or settings of the whole process, defensive mode, temporary
//    storage in memory, a progress handler that stops a run's statements
//    after a fixed budget of virtual-machine steps, half a second or 384 MB
//    of heap, a heap limit of 128 MB for SQLite itself, random() and
//    randomblob() replaced by constants, a fixed clock, and the fixed
//    schema (tables runs and t);
//  - outside_access_guard lets CONNECT reach only an in-memory SQLite
//    database and IMPORT-DATA only plain names (no "/") in the scratch
//    directory.
#ifndef DOCWEAVE_FUZZ_SANDBOX_H_
#define DOCWEAVE_FUZZ_SANDBOX_H_

#include <cstddef>
#include <cstdint>
#include <string>

// Sets the sandbox up; later calls do nothing.  Every target calls it
// first, from LLVMFuzzerTestOneInput.
void init_sandbox();

// Closes global_connection and puts global_verbosity, check_output,
// selected_ranges and forced_file_type back to their start values; renews
// the step budget.
void reset_shared_settings();

// Gives the progress handler its whole budget of steps again.
void renew_step_budget();

// reset_shared_settings, then connects global_connection to a fresh
// in-memory database holding the fixed schema.
void open_fresh_database();

// One run of a document through the driver's processing.
struct DocumentRun {
  bool succeeded = false;
  std::string document;   // the processed lines as the driver writes them
  std::string data_file;  // the gnuplot data file afterwards (may be empty)
  std::string failure;    // the message of what stopped the run
  bool limited = false;   // the sandbox stopped a statement of the run
};

// Processes bytes as the document name (a plain name, so that a gnuplot
// data file lands in the scratch directory) on a fresh database.  A
// runtime error and the program's own exit count as a failed run; an
// exception that no input may cause (a logic error such as an index out of
// range) is a finding.
DocumentRun run_document(const std::string& name, const std::string& bytes);

// The rerun oracle: when the first run of bytes succeeds, its output is
// run again, and that output once more; both reruns must succeed and give
// the same document and data file.  Runs that the sandbox limited prove
// nothing and end the check.  A difference is a finding unless
// documented_rerun_difference says the design specifies it.
void check_rerun_idempotence(const std::string& name, const std::string& bytes);

// Whether a rerun difference is one that the design specifies (see the
// README's Testing paragraph); such inputs are skipped, not reported.
bool documented_rerun_difference(const std::string& first_output);

// Whether bytes ask REFORMAT for a precision, width or number of rounded
// digits of five or more digits (a cell of that many bytes), or name rows
// or columns by numbers of six or more digits (a record for every number
// of a range): the document's own demand on time and memory, like that of
// its SQL, and no finding.  Only what stands plainly in the bytes is seen,
// not a number split over continuation lines.
bool asks_for_huge_format(const std::string& bytes);

// Writes the finding and its details to stderr and aborts, which libFuzzer
// records as a crash with the input that caused it.
[[noreturn]] void report_finding(const std::string& what, const std::string& details);

// The fuzzer's bytes as text.
inline std::string input_text(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

#endif  // DOCWEAVE_FUZZ_SANDBOX_H_
