// Callbacks of the SQL function library, shared between its source files
// (registration and numeric functions, string functions, aggregates).
#ifndef DOCWEAVE_SQLITE_FUNCTIONS_INTERNAL_H_
#define DOCWEAVE_SQLITE_FUNCTIONS_INTERNAL_H_

#include <sqlite3.h>

// String functions.
void differenceFunc(sqlite3_context* context, int argc, sqlite3_value** argv);
void replicateFunc(sqlite3_context* context, int argc, sqlite3_value** argv);
void charindexFunc(sqlite3_context* context, int argc, sqlite3_value** argv);
void leftFunc(sqlite3_context* context, int argc, sqlite3_value** argv);
void rightFunc(sqlite3_context* context, int argc, sqlite3_value** argv);
void reverseFunc(sqlite3_context* context, int argc, sqlite3_value** argv);
void properFunc(sqlite3_context* context, int argc, sqlite3_value** argv);
void padlFunc(sqlite3_context* context, int argc, sqlite3_value** argv);
void padrFunc(sqlite3_context* context, int argc, sqlite3_value** argv);
void padcFunc(sqlite3_context* context, int argc, sqlite3_value** argv);
void strfilterFunc(sqlite3_context* context, int argc, sqlite3_value** argv);

// Aggregates.
void varianceStep(sqlite3_context* context, int argc, sqlite3_value** argv);
void stdevResult(sqlite3_context* context);
void varianceResult(sqlite3_context* context);
void modeStep(sqlite3_context* context, int argc, sqlite3_value** argv);
void modeStepArg(sqlite3_context* context, int argc, sqlite3_value** argv);
void modeResult(sqlite3_context* context);
void medianResult(sqlite3_context* context);
void lowerQuartileResult(sqlite3_context* context);
void upperQuartileResult(sqlite3_context* context);
void quantileResult(sqlite3_context* context);

#endif  // DOCWEAVE_SQLITE_FUNCTIONS_INTERNAL_H_
