// Callbacks of the SQL function library, shared between its source files
// (registration and numeric functions, string functions, aggregates).
#ifndef DOCWEAVE_SQLITE_FUNCTIONS_INTERNAL_H_
#define DOCWEAVE_SQLITE_FUNCTIONS_INTERNAL_H_

#include <sqlite3.h>

// The library's own assertion, for argument counts and internal invariants.
// When `holds` is false it writes
//   "src/sqlite-functions:<line> <function>: Assertion '<expression>' failed!\n"
// to standard error and aborts the process.  Callers pass __LINE__ and
// __PRETTY_FUNCTION__, whose text is the signature of the callback, e.g.
//   sqlFunctionAssert(argc == 1, "argc==1", __PRETTY_FUNCTION__, __LINE__);
void sqlFunctionAssert(bool holds, const char* expression,
                       const char* function, unsigned line);

// Numeric functions.
void acosFunc(sqlite3_context* context, int argc, sqlite3_value** argv);
void asinFunc(sqlite3_context* context, int argc, sqlite3_value** argv);
void atanFunc(sqlite3_context* context, int argc, sqlite3_value** argv);
// Backs both SQL names atn2 and atan2. The first argument is y and the second x, and a NULL in
// either gives NULL.
void atn2Func(sqlite3_context* context, int argc, sqlite3_value** argv);
void acoshFunc(sqlite3_context* context, int argc, sqlite3_value** argv);
void asinhFunc(sqlite3_context* context, int argc, sqlite3_value** argv);
void atanhFunc(sqlite3_context* context, int argc, sqlite3_value** argv);
// Known to SQL as degrees; deg2radFunc below it is radians.
void rad2degFunc(sqlite3_context* context, int argc, sqlite3_value** argv);
void deg2radFunc(sqlite3_context* context, int argc, sqlite3_value** argv);
void cosFunc(sqlite3_context* context, int argc, sqlite3_value** argv);
void sinFunc(sqlite3_context* context, int argc, sqlite3_value** argv);
void tanFunc(sqlite3_context* context, int argc, sqlite3_value** argv);
// Computes the tangent and inverts it, so an argument of 0 gives infinity rather than an error.
void cotFunc(sqlite3_context* context, int argc, sqlite3_value** argv);
void coshFunc(sqlite3_context* context, int argc, sqlite3_value** argv);
void sinhFunc(sqlite3_context* context, int argc, sqlite3_value** argv);
void tanhFunc(sqlite3_context* context, int argc, sqlite3_value** argv);
void cothFunc(sqlite3_context* context, int argc, sqlite3_value** argv);
void expFunc(sqlite3_context* context, int argc, sqlite3_value** argv);
void logFunc(sqlite3_context* context, int argc, sqlite3_value** argv);
// The two-argument form of log, with the base first. It shares its SQL name with logFunc, and the
// engine picks between them by argument count.
void logFunc2(sqlite3_context* context, int argc, sqlite3_value** argv);
void log10Func(sqlite3_context* context, int argc, sqlite3_value** argv);
void powerFunc(sqlite3_context* context, int argc, sqlite3_value** argv);
// The result keeps the kind of the argument: INTEGER for an INTEGER, REAL for other non-NULL
// values.
void signFunc(sqlite3_context* context, int argc, sqlite3_value** argv);
void sqrtFunc(sqlite3_context* context, int argc, sqlite3_value** argv);
void squareFunc(sqlite3_context* context, int argc, sqlite3_value** argv);
// Gives an INTEGER even for a REAL argument, saturating at the 64-bit limits, as floorFunc does.
void ceilFunc(sqlite3_context* context, int argc, sqlite3_value** argv);
void floorFunc(sqlite3_context* context, int argc, sqlite3_value** argv);
void piFunc(sqlite3_context* context, int argc, sqlite3_value** argv);

// String functions.
void differenceFunc(sqlite3_context* context, int argc, sqlite3_value** argv);
void replicateFunc(sqlite3_context* context, int argc, sqlite3_value** argv);
// Registered for two and for three arguments, so argc is 2 or 3 and tells the two forms apart.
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
// Registered with the same step as varianceResult, so the state that varianceStep builds up has to
// serve both; a change to it affects stdev and variance alike.
void stdevResult(sqlite3_context* context);
void varianceResult(sqlite3_context* context);
// The one step behind mode, median and both quartiles; these aggregates differ only in the result
// callback that reads the collected group.
void modeStep(sqlite3_context* context, int argc, sqlite3_value** argv);
// The step for quantile, which has two arguments per row where modeStep has one.
void modeStepArg(sqlite3_context* context, int argc, sqlite3_value** argv);
// The engine also calls a result callback for a group without rows, where no step has run before
// it.
void modeResult(sqlite3_context* context);
void medianResult(sqlite3_context* context);
void lowerQuartileResult(sqlite3_context* context);
void upperQuartileResult(sqlite3_context* context);
// A result callback receives no SQL arguments, so whatever it needs from the second argument of
// quantile must have been stored by modeStepArg.
void quantileResult(sqlite3_context* context);

#endif  // DOCWEAVE_SQLITE_FUNCTIONS_INTERNAL_H_
