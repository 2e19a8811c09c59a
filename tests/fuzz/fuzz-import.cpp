// Target 4: the fuzzer's bytes are a RESULT log (its first byte picks the
// importer's -1, -a and -d options), imported by IMPORT-DATA's importer
// into a fresh in-memory database.  After a successful import the table
// must hold one row per data line read (repeats dropped under -d), in
// order, and every field's value as read: a text byte for byte, a number
// stored as a number with the value the text spells.
#include <sqlite3.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "connection.h"
#include "data-importer.h"
#include "fuzz-sandbox.h"
#include "result-line.h"
#include "sqlite-database.h"

namespace {

const char kTable[] = "imported";
const char kLogName[] = "input.log";

struct ImportOptions {
  bool first_line_types;
  bool all_lines;
  bool drop_duplicates;
};

// The data lines as the importer is to read them.
std::vector<std::string> data_lines(const std::string& log, const ImportOptions& options) {
  std::vector<std::string> lines;
  std::set<std::string> seen;
  std::istringstream in(log);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!options.all_lines && result_marker_offset(line) == 0) continue;
    if (options.drop_duplicates && !seen.insert(line).second) continue;
    lines.push_back(line);
  }
  return lines;
}

bool same_number(double stored, const std::string& text) {
  const double expected = std::strtod(text.c_str(), nullptr);
  if (stored == expected) return true;
  return std::fabs(stored - expected) <= 1e-15 * std::fmax(std::fabs(stored), std::fabs(expected));
}

// Whether the stored cell holds value as the importer read it.
bool holds_value(sqlite3_stmt* row, int col, const std::string& value) {
  switch (sqlite3_column_type(row, col)) {
    case SQLITE_TEXT: {
      const char* text = reinterpret_cast<const char*>(sqlite3_column_text(row, col));
      return value == std::string(text, static_cast<size_t>(sqlite3_column_bytes(row, col)));
    }
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
      return value.find('\0') == std::string::npos &&
             same_number(sqlite3_column_double(row, col), value);
    default:
      return false;
  }
}

bool same_name_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// The column that SQLite stores the field in: column names compare
// without regard to ASCII case, so under -1 a later line's "A" fills the
// column "a" of the first line.
int column_of(const FieldList& fields, std::string_view name) {
  for (size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].name == name) return static_cast<int>(i);
  }
  for (size_t i = 0; i < fields.size(); ++i) {
    if (same_name_nocase(fields[i].name, name)) return static_cast<int>(i);
  }
  return -1;
}

int fields_in_column(const std::vector<ResultField>& line_fields, const FieldList& fields,
                     int col) {
  int count = 0;
  for (const ResultField& field : line_fields) count += column_of(fields, field.name()) == col;
  return count;
}

std::string describe_row(size_t index, const std::string& line) {
  return "data line " + std::to_string(index) + ": [" + line + "]";
}

void check_table(const DataImporter& importer, const std::vector<std::string>& lines) {
  sqlite3* db = static_cast<SQLiteDatabase*>(global_connection)->handle();
  sqlite3_stmt* row = nullptr;
  const std::string select = std::string("SELECT * FROM \"") + kTable + "\" ORDER BY rowid";
  if (sqlite3_prepare_v2(db, select.c_str(), -1, &row, nullptr) != SQLITE_OK) {
    report_finding("the imported table cannot be read", sqlite3_errmsg(db));
  }
  const FieldList& fields = importer.fields;
  if (static_cast<size_t>(sqlite3_column_count(row)) != fields.size()) {
    report_finding("the imported table has other columns than the fields", select);
  }
  std::vector<ResultField> line_fields;
  size_t index = 0;
  for (; sqlite3_step(row) == SQLITE_ROW; ++index) {
    if (index >= lines.size()) report_finding("more rows than data lines", "");
    split_fields(lines[index], &line_fields);
    std::vector<bool> given(fields.size(), false);
    for (const ResultField& field : line_fields) {
      int col = column_of(fields, field.name());
      if (col < 0) report_finding("a field has no column", describe_row(index, lines[index]));
      // Two fields of one line in one column (names differing in case):
      // the row holds one of them, which one is SQLite's matter.
      const bool twice = given[static_cast<size_t>(col)] ||
                         fields_in_column(line_fields, fields, col) > 1;
      given[static_cast<size_t>(col)] = true;
      if (!twice && !holds_value(row, col, std::string(field.value))) {
        report_finding("a stored value differs from the field read",
                       describe_row(index, lines[index]) + "\nfield " +
                           std::string(field.name()));
      }
    }
    for (size_t col = 0; col < fields.size(); ++col) {
      if (!given[col] && sqlite3_column_type(row, static_cast<int>(col)) != SQLITE_NULL) {
        report_finding("a field the line lacks is not NULL", describe_row(index, lines[index]));
      }
    }
  }
  sqlite3_finalize(row);
  if (index != lines.size()) {
    report_finding("fewer rows than data lines", std::to_string(index) + " rows for " +
                                                     std::to_string(lines.size()) + " lines");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  init_sandbox();
  if (size == 0) return 0;
  const ImportOptions options = {(data[0] & 1) != 0, (data[0] & 2) != 0, (data[0] & 4) != 0};
  const std::string log = input_text(data + 1, size - 1);
  {
    std::ofstream out(kLogName, std::ios::binary | std::ios::trunc);
    out << log;
  }
  std::vector<std::string> arguments = {"IMPORT-DATA"};
  if (options.first_line_types) arguments.push_back("-1");
  if (options.all_lines) arguments.push_back("-a");
  if (options.drop_duplicates) arguments.push_back("-d");
  arguments.push_back(kTable);
  arguments.push_back(kLogName);
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(&argument[0]);
  argv.push_back(nullptr);

  open_fresh_database();
  DataImporter importer(true);
  bool imported = false;
  try {
    imported = importer.run(static_cast<int>(arguments.size()), argv.data()) == 0;
  } catch (const std::logic_error& error) {
    report_finding("logic error escaped the importer", error.what());
  } catch (const std::runtime_error&) {
    // A log the database refuses (say, two names differing in case only).
  }
  const std::vector<std::string> lines = data_lines(log, options);
  // Under -1 the first data line creates the table: without one there is
  // none, and nothing to check.
  const bool no_table = options.first_line_types && lines.empty();
  if (imported && !no_table) check_table(importer, lines);
  reset_shared_settings();
  return 0;
}
