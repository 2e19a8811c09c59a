// The import-data sub-program: loads the key=value fields of RESULT log
// lines into one database table, inside one transaction.
//
// Construct with the temporary-table flag, call run() once with an argument
// vector whose entry 0 is the program name, then destroy.  run() returns 0
// after a completed import and 1 after the usage text or an invalid option;
// every other failure is a std::runtime_error.  The parser reorders and edits
// argv in place, so its entries must stay alive and writable during run().
#ifndef DOCWEAVE_DATA_IMPORTER_H_
#define DOCWEAVE_DATA_IMPORTER_H_

#include <string>

class DataImporter {
 public:
  explicit DataImporter(bool temporary_table);
  ~DataImporter();

  int run(int argc, char** argv);
  int print_usage(const std::string& program);

 private:
  int verbosity;
  bool temporary_table;
};

#endif  // DOCWEAVE_DATA_IMPORTER_H_
