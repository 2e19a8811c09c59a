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
// An empty specification selects the default connection.
bool connect_database(const std::string& specification);

// Deletes global_connection, if any, and sets it to null.
void disconnect_database();

#endif  // DOCWEAVE_CONNECTION_H_
