/*
 * Gives the fuzz targets a closed, repeatable environment and the checks they share. init_sandbox
 * runs its steps once per process: it moves into a scratch directory, replaces SQLite's clock and
 * randomness, and registers bound_connection, which then limits and fills each database as it
 * opens. Each document run starts from open_fresh_database, which resets the program's globals and
 * the budget that count_progress uses up. check_rerun_idempotence chains three such runs, and
 * whatever breaks a rule ends in report_finding, which aborts the process.
 */
#include "fuzz-sandbox.h"

#include <fcntl.h>
#include <sanitizer/allocator_interface.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "connection.h"
#include "driver.h"
#include "gnuplot-datafile.h"
#include "line-buffer.h"
#include "process-exit.h"

namespace {

const int kLengthLimit = 1 << 20;
// Progress callbacks per run, one every kStepsPerCallback VM steps.
const int kStepsPerCallback = 1000;
// With 1000 steps per callback this allows about 2,000,000 VM steps per run, shared by all
// statements of that run.
const int kCallbackBudget = 2000;
// What one run's SQL may take besides its steps: the work inside functions
// (replicate and the like) shows only as time and memory.
const std::chrono::milliseconds kRunTime(500);
// Compared with the live heap of the whole process, while the limit below covers only what SQLite
// allocates.
const size_t kHeapBytes = size_t(384) << 20;
const sqlite3_int64 kSqliteHeapBytes = sqlite3_int64(128) << 20;
// 2000-01-01 12:00 UT as a Julian day number.
const double kFixedJulianDay = 2451545.0;

// The RESULT log that IMPORT-DATA directives of the seeds read.
const char kResultsLog[] =
    "# Sorting benchmark, a few runs.\n"
    "build: release\n"
    "RESULT algo=heap n=1000 run=0 time=1.370\n"
    "RESULT algo=heap n=2000 run=0 time=3.015\n"
    "RESULT algo=merge n=1000 run=0 time=1.094\n"
    "RESULT algo=merge n=2000 run=1 time=2.449\n"
    "RESULT algo=quick n=1000 run=0 time=0.862\n"
    "RESULT algo=quick n=2000 run=1 time=1.986 note=a_b\n";

const char kSchema[] =
    "CREATE TABLE runs(algo TEXT, n INTEGER, run INTEGER, time REAL, note TEXT);"
    "INSERT INTO runs VALUES('heap',1000,0,1.37,NULL),('heap',2000,0,3.015,'50%'),"
    "('merge',1000,0,1.094,'a&b'),('merge',2000,1,2.449,'x_y{z}'),"
    "('quick',1000,0,0.862,'#1'),('quick',2000,1,-1.986e-3,'');"
    "CREATE TABLE t(x, y);"
    "INSERT INTO t VALUES(1,2),(2,4.5),(3,-1),('a','b\\c'),(NULL,0),(12345678.9,'~');";

// Stays empty until the directory exists, which tells remove_scratch_directory that there is
// nothing to delete.
std::string scratch_directory;
int finding_fd = 2;
int callbacks_left = kCallbackBudget;
std::chrono::steady_clock::time_point run_deadline;
// Set when a statement was cut short by the budget. The outcome of such a run depends on timing,
// so it must not be compared with another.
bool run_limited = false;
sqlite3_vfs fixed_vfs;
sqlite3_vfs* real_vfs = nullptr;

int fixed_time(sqlite3_vfs*, double* now) {
  *now = kFixedJulianDay;
  return SQLITE_OK;
}

// The same instant in milliseconds: 2451545 days times 86400000 is 211813488000000. Both clock
// functions must agree, as SQLite may call either.
int fixed_time_int64(sqlite3_vfs*, sqlite3_int64* now) {
  *now = static_cast<sqlite3_int64>(kFixedJulianDay * 86400000.0);
  return SQLITE_OK;
}

int fixed_randomness(sqlite3_vfs*, int size, char* out) {
  // SQLite seeds its generator from these bytes, so a constant seed repeats the same sequence in
  // each process.
  std::memset(out, 0, static_cast<size_t>(size));
  return size;
}

// The default VFS with a fixed clock and no entropy.
void install_fixed_vfs() {
  real_vfs = sqlite3_vfs_find(nullptr);
  // Copies the whole default VFS, so file access keeps working and only the members set below
  // differ. SQLite keeps the pointer it is given, hence the static object.
  fixed_vfs = *real_vfs;
  fixed_vfs.zName = "docweave-fuzz";
  fixed_vfs.xCurrentTime = fixed_time;
  // This member exists only from version 2 of the structure on.
  if (fixed_vfs.iVersion >= 2) fixed_vfs.xCurrentTimeInt64 = fixed_time_int64;
  fixed_vfs.xRandomness = fixed_randomness;
  sqlite3_vfs_register(&fixed_vfs, 1);
}

void constant_random(sqlite3_context* context, int, sqlite3_value**) {
  sqlite3_result_int64(context, 4);
}

void constant_randomblob(sqlite3_context* context, int, sqlite3_value** argv) {
  sqlite3_int64 size = sqlite3_value_int64(argv[0]);
  // NULL, zero and negative sizes become one byte, as in SQLite's own randomblob.
  if (size < 1) size = 1;
  if (sqlite3_result_zeroblob64(context, static_cast<sqlite3_uint64>(size)) != SQLITE_OK) {
    sqlite3_result_error_toobig(context);
  }
}

bool is_refused_pragma(const char* name) {
  // Pragmas that reach files, or settings of the whole process that would
  // carry from one input to the next.
  static const char* const kRefused[] = {
      "temp_store",  "temp_store_directory", "data_store_directory", "hard_heap_limit",
      "soft_heap_limit", "threads", "mmap_size", "writable_schema",
  };
  for (const char* refused : kRefused) {
    if (sqlite3_stricmp(name, refused) == 0) return true;
  }
  return false;
}

int authorize(void*, int action, const char* first, const char* second, const char*,
              const char*) {
  if (action == SQLITE_ATTACH) return SQLITE_DENY;
  if (action == SQLITE_PRAGMA && first != nullptr && is_refused_pragma(first)) {
    return SQLITE_DENY;
  }
  if (action == SQLITE_FUNCTION && second != nullptr &&
      sqlite3_stricmp(second, "load_extension") == 0) {
    return SQLITE_DENY;
  }
  return SQLITE_OK;
}

// Stops the statement when the run has used up its steps, its time or its
// memory, and marks the run as limited.
int count_progress(void*) {
  // The first limit reached decides. Once callbacks_left is 0 it stays there, so later statements
  // of the same run are stopped at their first callback too, until renew_step_budget.
  if (callbacks_left > 0 && std::chrono::steady_clock::now() < run_deadline &&
      __sanitizer_get_current_allocated_bytes() < kHeapBytes) {
    --callbacks_left;
    return 0;
  }
  run_limited = true;
  // A nonzero result makes SQLite interrupt the running statement.
  return 1;
}

// Runs for every SQLite connection as it opens.
int bound_connection(sqlite3* db, const char** error, const sqlite3_api_routines*) {
  sqlite3_limit(db, SQLITE_LIMIT_LENGTH, kLengthLimit);
  sqlite3_limit(db, SQLITE_LIMIT_SQL_LENGTH, kLengthLimit);
  sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
  // Functions registered under the built-in names and argument counts take their place, so results
  // do not vary between runs.
  sqlite3_create_function(db, "random", 0, SQLITE_UTF8, nullptr, constant_random, nullptr,
                          nullptr);
  sqlite3_create_function(db, "randomblob", 1, SQLITE_UTF8, nullptr, constant_randomblob,
                          nullptr, nullptr);
  if (sqlite3_exec(db, "PRAGMA temp_store=MEMORY;", nullptr, nullptr, nullptr) != SQLITE_OK ||
      sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) {
    *error = sqlite3_mprintf("fuzz sandbox: %s", sqlite3_errmsg(db));
    // Makes the opening of the connection fail; SQLite frees the message.
    return SQLITE_ERROR;
  }
  // Must follow the set-up statements: authorize refuses temp_store, which is set just above. With
  // the progress handler also installed last, creating the schema uses up no callbacks.
  sqlite3_set_authorizer(db, authorize, nullptr);
  sqlite3_progress_handler(db, kStepsPerCallback, count_progress, nullptr);
  return SQLITE_OK;
}

std::string lower_ascii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Splits at the first colon: "SQLite::memory:" gives the word "sqlite" and the parameters
// ":memory:" and is accepted, while "sqlite:a.db" and any specification without a colon are
// refused.
bool is_memory_database(const std::string& specification) {
  std::string::size_type colon = specification.find(':');
  if (colon == std::string::npos) return false;
  const std::string word = lower_ascii(specification.substr(0, colon));
  const std::string params = specification.substr(colon + 1);
  return (word == "sqlite" || word == "lite") && (params.empty() || params == ":memory:");
}

// Without a slash a name can only mean an entry of the working directory, which is the scratch
// directory.
bool is_plain_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find('/') == std::string::npos;
}

bool sandbox_guard(OutsideAccess kind, const std::string& name) {
  if (kind == ACCESS_DATABASE) return is_memory_database(name);
  return is_plain_name(name);
}

void remove_scratch_directory() {
  if (scratch_directory.empty()) return;
  // Leaves the directory before it is deleted; if that fails, it is left in place.
  if (chdir("/") != 0) return;
  std::string command = "rm -rf '" + scratch_directory + "'";
  if (std::system(command.c_str()) != 0) std::perror("removing the fuzz scratch directory");
}

void write_file(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) report_finding("sandbox set-up failed", "cannot write " + name);
}

// A missing file reads as an empty string, so two runs that write no data file compare as equal.
std::string read_file(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void make_scratch_directory() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                        "/docweave-fuzz.XXXXXX";
  // mkdtemp overwrites the X characters in place and needs a writable, terminated buffer.
  std::vector<char> path(pattern.begin(), pattern.end());
  path.push_back('\0');
  if (mkdtemp(path.data()) == nullptr || chdir(path.data()) != 0) {
    std::perror("fuzz scratch directory");
    std::abort();
  }
  scratch_directory = path.data();
  // Runs on normal exit only; abort skips it, so the directory remains after a finding.
  std::atexit(remove_scratch_directory);
  write_file("results.log", kResultsLog);
  write_file("empty-stdin", "");
  // Anything that reads standard input meets end of file at once instead of waiting for a
  // terminal.
  int in = open("empty-stdin", O_RDONLY);
  if (in < 0 || dup2(in, 0) < 0) {
    std::perror("fuzz standard input");
    std::abort();
  }
  close(in);
}

// The flags of libFuzzer whose value is a path.
const char* const kPathFlags[] = {"-artifact_prefix=", "-exact_artifact_path=", "-dict=",
                                  "-merge_control_file=", "-features_dir="};

std::string absolute(const std::string& cwd, const std::string& path) {
  return path.empty() || path[0] == '/' ? path : cwd + "/" + path;
}

// The sandbox leaves the working directory, and libFuzzer reads and writes
// the corpus and its artifacts afterwards: relative paths on its command
// line are made absolute first.  libFuzzer forbids changing argv[0], which
// fork and minimizing modes run again: start a target by its absolute name
// for those.
void make_paths_absolute(int argc, char** argv) {
  static std::vector<std::string> rewritten;
  // argv will point into these strings, so the vector must not reallocate. At most argc - 1
  // entries are added, and being static they live as long as the process.
  rewritten.reserve(static_cast<size_t>(argc));
  char here[4096];
  if (getcwd(here, sizeof here) == nullptr) return;
  const std::string cwd = here;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::string fixed = arg;
    if (arg[0] != '-') {
      fixed = absolute(cwd, arg);
    } else {
      for (const char* flag : kPathFlags) {
        const size_t length = std::strlen(flag);
        if (arg.compare(0, length, flag) == 0) {
          // In "/work", "-dict=words" becomes "-dict=/work/words"; an empty value stays empty.
          fixed = flag + absolute(cwd, arg.substr(length));
        }
      }
    }
    if (fixed == arg) continue;
    rewritten.push_back(fixed);
    argv[i] = &rewritten.back()[0];
  }
}

}  // namespace

// libFuzzer calls this before it reads its corpus and before it closes
// standard error (-close_fd_mask=2), so findings keep a way out.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // Has to come first, because init_sandbox changes the working directory.
  make_paths_absolute(*argc, *argv);
  init_sandbox();
  return 0;
}

void init_sandbox() {
  // The targets call this for each input; only the first call does the work.
  static bool done = false;
  if (done) return;
  done = true;
  // A duplicate of standard error stays open when descriptor 2 is closed later. If dup fails,
  // findings go to 2 itself.
  int saved = dup(2);
  if (saved >= 0) finding_fd = saved;
  make_scratch_directory();
  install_fixed_vfs();
  sqlite3_hard_heap_limit64(kSqliteHeapBytes);
  // Applies only to connections opened from now on, so it must precede the first database.
  sqlite3_auto_extension(reinterpret_cast<void (*)()>(bound_connection));
  outside_access_guard = sandbox_guard;
}

// Undoes what an input may have left in the program's globals; otherwise a finding could depend on
// the inputs before it and not reproduce alone.
void reset_shared_settings() {
  disconnect_database();
  global_verbosity = 0;
  check_output = false;
  selected_ranges.clear();
  forced_file_type.clear();
  renew_step_budget();
}

void renew_step_budget() {
  callbacks_left = kCallbackBudget;
  run_deadline = std::chrono::steady_clock::now() + kRunTime;
  run_limited = false;
}

void open_fresh_database() {
  reset_shared_settings();
  if (!connect_database("sqlite:")) {
    report_finding("sandbox set-up failed", "no in-memory database");
  }
}

DocumentRun run_document(const std::string& name, const std::string& bytes) {
  DocumentRun run;
  open_fresh_database();
  const std::string data_name = data_file_name(name);
  // Removes the file of an earlier run, so that data_file holds only what this run writes.
  std::remove(data_name.c_str());
  try {
    std::istringstream in(bytes);
    LineBuffer buffer = process_stream(name, in);
    std::ostringstream out;
    buffer.write(out);
    run.document = out.str();
    run.succeeded = true;
  } catch (const ProcessExit& exit) {
    run.failure = "exit status " + std::to_string(exit.status);
  } catch (const std::logic_error& error) {
    // A logic error counts as a bug whatever the input. This handler must stand before the one for
    // std::exception, its base class, which records an ordinary failure.
    report_finding("logic error escaped the processing", error.what());
  } catch (const std::exception& error) {
    run.failure = error.what();
  }
  // Copied before the reset below, which clears run_limited.
  run.limited = run_limited;
  reset_shared_settings();
  run.data_file = read_file(data_name);
  return run;
}

void check_rerun_idempotence(const std::string& name, const std::string& bytes) {
  if (asks_for_huge_format(bytes)) return;
  DocumentRun first = run_document(name, bytes);
  if (!first.succeeded || first.limited) return;
  // Each run reads the document the one before it wrote. The second is compared with the third,
  // not the first with the second, so the first run may still change the text the fuzzer supplied.
  DocumentRun second = run_document(name, first.document);
  DocumentRun third = second.succeeded ? run_document(name, second.document) : DocumentRun();
  // Tested before success, since a run that failed because its budget ran out proves nothing.
  if (second.limited || third.limited) return;
  if (second.succeeded && third.succeeded && second.document == third.document &&
      second.data_file == third.data_file) {
    return;
  }
  if (documented_rerun_difference(first.document)) return;
  std::string details = "--- first run output:\n" + first.document;
  if (!second.succeeded) {
    report_finding("the rerun of a successful run failed",
                   details + "--- second run failed: " + second.failure + "\n");
  }
  if (!third.succeeded) {
    report_finding("the third run failed", details + "--- second run output:\n" +
                                               second.document + "--- third run failed: " +
                                               third.failure + "\n");
  }
  report_finding("a rerun changed the output",
                 details + "--- second run output:\n" + second.document +
                     "--- third run output:\n" + third.document + "--- second data file:\n" +
                     second.data_file + "--- third data file:\n" + third.data_file);
}

// A value with a NUL byte writes it into a LaTeX document, and a document
// holding a NUL byte is refused as no text.
bool documented_rerun_difference(const std::string& first_output) {
  return first_output.find('\0') != std::string::npos;
}

namespace {

// The count of significant digits of the number at p, after any of skip.
size_t number_digits(const std::string& bytes, size_t p, const char* skip) {
  while (p < bytes.size() && bytes[p] != '\0' && std::strchr(skip, bytes[p]) != nullptr) ++p;
  while (p < bytes.size() && bytes[p] == '0') ++p;
  // By now p is past the skipped characters and leading zeros, so "=00120" counts 3 digits. The
  // first loop tests for NUL itself because strchr would also match the terminator of skip.
  size_t digits = 0;
  while (p + digits < bytes.size() && bytes[p + digits] >= '0' && bytes[p + digits] <= '9') {
    ++digits;
  }
  return digits;
}

}  // namespace

// Lets callers pass over inputs whose sizes would cost mostly time and memory. It is a rough text
// search that may also reject harmless inputs.
bool asks_for_huge_format(const std::string& bytes) {
  static const char* const kSizeKeys[] = {"precision", "width", "round"};
  for (const char* key : kSizeKeys) {
    for (size_t pos = bytes.find(key); pos != std::string::npos; pos = bytes.find(key, pos + 1)) {
      // "width=9999" passes, "width = 10000" does not.
      if (number_digits(bytes, pos + std::strlen(key), " \t=(+-") >= 5) return true;
    }
  }
  // Row and column numbers near a clause.
  const size_t kClauseReach = 300;
  for (size_t pos = bytes.find("REFORMAT"); pos != std::string::npos;
       pos = bytes.find("REFORMAT", pos + 1)) {
    const size_t end = std::min(bytes.size(), pos + kClauseReach);
    for (size_t p = pos; p < end; ++p) {
      // True only at the first digit of a group, so a long number is not measured again from its
      // middle. A number that starts within reach is counted to its end, even beyond it: 99999
      // passes, 100000 does not.
      const bool starts = bytes[p] >= '0' && bytes[p] <= '9' &&
                          (p == 0 || bytes[p - 1] < '0' || bytes[p - 1] > '9');
      if (starts && number_digits(bytes, p, "") >= 6) return true;
    }
  }
  return false;
}

// Never returns, and callers rely on that: they go on without a branch for the failed case. It
// writes straight to the descriptor, since the standard error stream may be closed, and the abort
// makes libFuzzer keep the input.
void report_finding(const std::string& what, const std::string& details) {
  std::string message = "\n==docweave-fuzz== FINDING: " + what + "\n" + details + "\n";
  if (write(finding_fd, message.data(), message.size()) < 0) std::perror("report_finding");
  std::abort();
}
