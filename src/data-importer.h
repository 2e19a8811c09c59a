// The import-data sub-program: loads the key=value fields of RESULT log
// lines into one database table, inside one transaction.
//
// Construct with the temporary-table flag, call run() once with an argument
// vector whose entry 0 is the program name, then destroy.  run() returns 0
// after a completed import and 1 after the usage text or an invalid option;
// every other failure is an exception (a std::runtime_error for those the
// importer names) that leaves run() once the transaction is rolled back.
// The parser reorders and edits argv in place, so its entries must stay
// alive and writable during run().
//
// All statements run on global_connection: the one already set when run()
// starts, or one that run() makes from -D and closes again however it
// ends.  Without -D, a connection that run() makes and that turns out to
// be the in-memory SQLite database is refused before any input is read:
// "No database to import into: name one with -D (...)."
#ifndef DOCWEAVE_DATA_IMPORTER_H_
#define DOCWEAVE_DATA_IMPORTER_H_

#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "field-types.h"
#include "line-set.h"
#include "result-line.h"
#include "sql-row-writer.h"

class DataImporter {
 public:
  explicit DataImporter(bool temporary_table);
  ~DataImporter();
  DataImporter(const DataImporter&) = delete;
  DataImporter& operator=(const DataImporter&) = delete;

  int run(int argc, char** argv);
  // Writes the usage text to stderr; returns 1.
  int print_usage(const std::string& program);

  // Reads the stream to its end and handles every data line: under -1 the
  // first data line of the run fixes the columns and creates the table and
  // every line is inserted at once; otherwise the line's fields widen
  // `fields` and the line is kept in line_cache, and -d marks it when it
  // repeats an earlier one.  CRLF line ends are read like LF ones.
  void read_stream(std::istream& in);

  // Keeps (-A), replaces or creates the table from `fields`, in the schema
  // of a temporary or a permanent table, and sets target_table and the
  // row_writer that inserts into it.
  void create_table();
  // Under -1: inserts the line's fields as one row; false for a line that
  // -d drops as a repeat of an earlier one, which is not counted as a row.
  bool insert_line(const std::string& line);
  // create_table, then inserts every cached line but those marked as
  // repeats, counting the rows inserted.
  void insert_cached_lines();

  // Options and state, in the order the sub-program describes them.
  int verbosity;
  bool first_line_types = false;  // -1
  bool all_lines = false;         // -a: lines without marker are data
  bool drop_duplicates = false;   // -d
  bool enumerate_fields = false;  // -C: accepted, without effect
  bool temporary_table;           // -T sets, -P clears
  bool allow_empty = false;       // -E: unreadable files are skipped
  bool append_rows = false;       // -A
  std::string table_name;
  FieldList fields;
  // The data lines, inserted when all are read; under -1 only those that
  // -d compares later lines with, the first of each distinct line.
  std::vector<std::string> line_cache;
  // Under -d: the distinct lines of line_cache, and for every cached line
  // whether it repeats an earlier one (not under -1).
  LineSet seen_lines{&line_cache};
  std::vector<bool> repeated_lines;
  int file_rows = 0;
  int total_rows = 0;

 private:
  // Reads the inputs (stdin when there are no file names) and, unless
  // under -1, inserts the cached lines.
  void import_inputs(int file_arguments, char** file_names);
  // Ends the open transaction after a failure; never throws.
  void roll_back();
  void handle_line(const std::string& line);
  void read_files(char** names, int count);
  void read_file(const char* name);
  // Makes row_writer for target_table.
  void start_rows();
  // Inserts the line's fields as one row.
  void insert_row(const std::string& line);
  void report_repeat(const std::string& line) const;

  // table_name qualified with the schema create_table looked in: the name
  // that DROP TABLE and INSERT INTO use.
  std::string target_table;

  // Made by create_table for target_table; every row goes through it.
  std::unique_ptr<SqlRowWriter> row_writer;
  // Reused from row to row, so that inserting allocates little: the split
  // of the current line and its names and values.
  std::vector<ResultField> line_fields;
  std::vector<std::string_view> insert_names;
  std::vector<std::string_view> insert_values;
};

#endif  // DOCWEAVE_DATA_IMPORTER_H_
