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

// Replaces global_connection by a connection made from "type:params".
// The old connection is closed first, so after a failure there is none.
// An empty specification selects the default connection.
bool connect_database(const std::string& specification);

// Deletes global_connection, if any, and sets it to null.
void disconnect_database();

#endif  // DOCWEAVE_CONNECTION_H_
