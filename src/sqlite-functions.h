// The library of extra SQL functions that every SQLite connection receives:
// mathematical and string scalars and statistics aggregates.
#ifndef DOCWEAVE_SQLITE_FUNCTIONS_H_
#define DOCWEAVE_SQLITE_FUNCTIONS_H_

struct sqlite3;

// Registers every scalar and aggregate on the connection; always 0.
int registerSqlFunctions(sqlite3* db);

#endif  // DOCWEAVE_SQLITE_FUNCTIONS_H_
