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
// The default mode reads its inputs twice: once for the column types, once
// for the rows; inputs that cannot be read twice are copied to a temporary
// file on the first read (see ImportInputs).  Under -1 each input is read
// once.  No line is kept in memory beyond the one being handled.
//
// All statements run on global_connection: the one already set when run()
// starts, or one that run() makes from -D and closes again however it
// ends.  Without -D, a connection that run() makes and that turns out to
// be the in-memory SQLite database is refused before any input is read:
// "No database to import into: name one with -D (...)."
#ifndef DOCWEAVE_DATA_IMPORTER_H_
#define DOCWEAVE_DATA_IMPORTER_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "field-types.h"
#include "import-inputs.h"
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

  // Keeps (-A), replaces or creates the table from `fields`, in the schema
  // of a temporary or a permanent table, and sets target_table and the
  // row_writer that inserts into it.
  void create_table();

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
  // Under -d: the distinct data lines read so far, by where they were
  // first read; in the default mode, for every data line of the first
  // read, whether it repeats an earlier one.
  LineSet seen_lines;
  std::vector<bool> repeated_lines;
  int file_rows = 0;
  int total_rows = 0;

 private:
  // Reads every input once (standard input when count is 0), and in the
  // default mode then creates the table and inserts the lines.
  void import_inputs(char** names, int count);
  // Ends the open transaction after a failure; never throws.
  void roll_back();
  void read_files(char** names, int count);
  void read_file(const char* name);
  // Reads the open input to its end and handles every data line: under
  // -1 the first data line of the run fixes the columns and creates the
  // table, and every line is inserted at once; otherwise the line's fields
  // widen `fields`, and -d marks it when it repeats an earlier one.
  void read_stream();
  void handle_line(std::string_view line, uint64_t location);
  // Under -1: inserts the line's fields as one row; false for a line that
  // -d drops as a repeat of an earlier one, which is not counted as a row.
  bool insert_line(std::string_view line, uint64_t location);
  // create_table, then reads every input again and inserts its data lines
  // but those marked as repeats, counting the rows inserted.
  void reread_and_insert_lines();
  // Makes row_writer for target_table.
  void start_rows();
  // Inserts the line's fields as one row.
  void insert_row(std::string_view line);
  void report_repeat(std::string_view line) const;
  // Whether a line as read is data: one "\r" at its end is removed first.
  bool take_data_line(std::string_view* line) const;

  // table_name qualified with the schema create_table looked in: the name
  // that DROP TABLE and INSERT INTO use.
  std::string target_table;

  // The run's inputs, from their first read to the end of the import.
  std::unique_ptr<ImportInputs> inputs;
  // Made by create_table for target_table; every row goes through it.
  std::unique_ptr<SqlRowWriter> row_writer;
  // Reused from row to row, so that inserting allocates little: the split
  // of the current line and its names and values.
  std::vector<ResultField> line_fields;
  std::vector<std::string_view> insert_names;
  std::vector<std::string_view> insert_values;
};

#endif  // DOCWEAVE_DATA_IMPORTER_H_
