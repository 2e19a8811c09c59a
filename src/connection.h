// The process-wide database connection and the settings that travel with it.
#ifndef DOCWEAVE_CONNECTION_H_
#define DOCWEAVE_CONNECTION_H_

#include <string>
#include <vector>

class SqlDatabase;

// Owning pointer to the one live connection, or null.
extern SqlDatabase* global_connection;
// One step per -v of the driver; the importer starts from it.
extern int global_verbosity;
// Set by the driver's -C.
extern bool check_output;
// The -R names, in command-line order, duplicates kept.
extern std::vector<std::string> selected_ranges;

// What a document can make the process reach outside itself: a database
// (CONNECT, or the -D of IMPORT-DATA) and the files that IMPORT-DATA reads.
enum OutsideAccess { ACCESS_DATABASE, ACCESS_IMPORT_FILE };

// Null in the program, which then reaches whatever it is told to.  A test
// harness that runs documents made of untrusted bytes in process sets it
// to keep them in a sandbox: connect_database then hands it every database
// specification and the importer every file argument (a wildcard pattern
// before its expansion), and a false result refuses it.  A refused
// database fails to connect, quietly; a refused file fails the import with
// "Error reading <name>: Permission denied".
extern bool (*outside_access_guard)(OutsideAccess kind, const std::string& name);

// Replaces global_connection by a connection made from "type:params".
// The old connection is closed first, so after a failure there is none.
// An empty specification selects the default connection: in the full
// build PostgreSQL with libpq's defaults, which gives up after 5 seconds
// unless those defaults set a connect timeout, and where that fails (and
// always in the lite build) the in-memory SQLite database.
bool connect_database(const std::string& specification);

// The -D forms of this build that name a database outliving the run, for
// messages: "-D sqlite:<existing file>", and in the full build
// "-D sqlite:<existing file> or -D pg:<connection>".
std::string lasting_database_forms();

// Deletes global_connection, if any, and sets it to null.
void disconnect_database();

// A PostgreSQL type word followed by "//" ("postgresql://me@/db") names a
// libpq URI: libpq gets "postgresql:" and the text after the word's ":".

// The passwords that libpq reads from a connection string.  The full build
// asks libpq itself; the lite build, and the full one where libpq refuses
// the string, read it by hand (read_secrets in conninfo-mask.h).
std::vector<std::string> conninfo_secrets(const std::string& conninfo);

// Returns text, which shows the listed database specifications, with its
// passwords masked: wherever they stand, those that a PostgreSQL
// specification of the list hands libpq, then those that mask_password()
// finds.
std::string mask_specification_secrets(const std::string& text,
                                       const std::vector<std::string>& specifications);

#endif  // DOCWEAVE_CONNECTION_H_
