// Registration of the SQL function library and its shared assertion.
#include "sqlite-functions.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "sqlite-functions-internal.h"

namespace {

using ScalarCallback = void (*)(sqlite3_context*, int, sqlite3_value**);
using FinalCallback = void (*)(sqlite3_context*);

// One row per pair of name and argument count; a function that accepts two counts takes two rows.
struct ScalarFunctionSpec {
  const char* name;
  // The engine rejects a call with any other count before the callback runs, so this number must
  // agree with the argc assertion inside the callback.
  int8_t num_args;
  uint8_t user_data_kind;  // 0: none, 1: the connection, 2: the pointer -1
  // Handed to SQLite unchanged as the encoding argument. SQLITE_UTF8 fits in 8 bits, but a flag
  // such as SQLITE_DETERMINISTIC (0x800) would be cut off here, so adding one needs a wider field.
  uint8_t text_encoding;
  ScalarCallback callback;
};

// Has no encoding field because the registration loop passes SQLITE_UTF8 for every aggregate.
struct AggregateFunctionSpec {
  const char* name;
  int8_t num_args;
  uint8_t user_data_kind;
  ScalarCallback step;
  FinalCallback final;
};

// Rows with the same name and different counts coexist, as log and charindex show, while a second
// row with the same name, count and encoding would replace the first. Aliases such as ln repeat a
// callback under another name.
const ScalarFunctionSpec scalarFunctions[] = {
    {"acos", 1, 0, SQLITE_UTF8, acosFunc},
    {"asin", 1, 0, SQLITE_UTF8, asinFunc},
    {"atan", 1, 0, SQLITE_UTF8, atanFunc},
    {"atn2", 2, 0, SQLITE_UTF8, atn2Func},
    {"atan2", 2, 0, SQLITE_UTF8, atn2Func},
    {"acosh", 1, 0, SQLITE_UTF8, acoshFunc},
    {"asinh", 1, 0, SQLITE_UTF8, asinhFunc},
    {"atanh", 1, 0, SQLITE_UTF8, atanhFunc},
    {"difference", 2, 0, SQLITE_UTF8, differenceFunc},
    {"degrees", 1, 0, SQLITE_UTF8, rad2degFunc},
    {"radians", 1, 0, SQLITE_UTF8, deg2radFunc},
    {"cos", 1, 0, SQLITE_UTF8, cosFunc},
    {"sin", 1, 0, SQLITE_UTF8, sinFunc},
    {"tan", 1, 0, SQLITE_UTF8, tanFunc},
    {"cot", 1, 0, SQLITE_UTF8, cotFunc},
    {"cosh", 1, 0, SQLITE_UTF8, coshFunc},
    {"sinh", 1, 0, SQLITE_UTF8, sinhFunc},
    {"tanh", 1, 0, SQLITE_UTF8, tanhFunc},
    {"coth", 1, 0, SQLITE_UTF8, cothFunc},
    {"exp", 1, 0, SQLITE_UTF8, expFunc},
    {"log", 1, 0, SQLITE_UTF8, logFunc},
    {"log", 2, 0, SQLITE_UTF8, logFunc2},
    {"ln", 1, 0, SQLITE_UTF8, logFunc},
    {"log10", 1, 0, SQLITE_UTF8, log10Func},
    {"power", 2, 0, SQLITE_UTF8, powerFunc},
    {"sign", 1, 0, SQLITE_UTF8, signFunc},
    {"sqrt", 1, 0, SQLITE_UTF8, sqrtFunc},
    {"square", 1, 0, SQLITE_UTF8, squareFunc},
    {"ceil", 1, 0, SQLITE_UTF8, ceilFunc},
    {"floor", 1, 0, SQLITE_UTF8, floorFunc},
    {"pi", 0, 0, SQLITE_UTF8, piFunc},
    {"replicate", 2, 0, SQLITE_UTF8, replicateFunc},
    {"charindex", 2, 0, SQLITE_UTF8, charindexFunc},
    {"charindex", 3, 0, SQLITE_UTF8, charindexFunc},
    {"leftstr", 2, 0, SQLITE_UTF8, leftFunc},
    {"rightstr", 2, 0, SQLITE_UTF8, rightFunc},
    {"reverse", 1, 0, SQLITE_UTF8, reverseFunc},
    {"proper", 1, 0, SQLITE_UTF8, properFunc},
    {"padl", 2, 0, SQLITE_UTF8, padlFunc},
    {"padr", 2, 0, SQLITE_UTF8, padrFunc},
    {"padc", 2, 0, SQLITE_UTF8, padcFunc},
    {"strfilter", 2, 0, SQLITE_UTF8, strfilterFunc},
};

// Aggregates that share a step differ only in how the result is drawn from the state, so the step
// and result of a row must agree on the layout of that state.
const AggregateFunctionSpec aggregateFunctions[] = {
    {"stdev", 1, 0, varianceStep, stdevResult},
    {"variance", 1, 0, varianceStep, varianceResult},
    {"mode", 1, 0, modeStep, modeResult},
    {"median", 1, 0, modeStep, medianResult},
    {"lower_quartile", 1, 0, modeStep, lowerQuartileResult},
    {"upper_quartile", 1, 0, modeStep, upperQuartileResult},
    {"quantile", 2, 0, modeStepArg, quantileResult},
};

// Turns the kind of a table row into the pointer that a callback can fetch with sqlite3_user_data.
// Every row above has kind 0 and so gets null.
void* userData(sqlite3* db, uint8_t kind) {
  switch (kind) {
    case 1:
      return db;
    case 2:
      return reinterpret_cast<void*>(static_cast<intptr_t>(-1));
    default:
      return nullptr;
  }
}

}  // namespace

// An ordinary function rather than the assert macro, so the check also runs in builds that define
// NDEBUG.
void sqlFunctionAssert(bool holds, const char* expression,
                       const char* function, unsigned line) {
  if (holds) return;
  std::fprintf(stderr, "%s:%u %s: Assertion '%s' failed!\n",
               "src/sqlite-functions", line, function, expression);
  // Ends the whole process, not just the SQL statement, so it suits broken invariants and not bad
  // SQL input.
  std::abort();
}

int registerSqlFunctions(sqlite3* db) {
  // A registration that fails only leaves that one function missing, so
  // the return codes are deliberately not examined.
  for (const ScalarFunctionSpec& f : scalarFunctions) {
    // SQLite expects either a scalar callback alone or a step and result pair; the two trailing
    // nulls mark this as a scalar.
    sqlite3_create_function(db, f.name, f.num_args, f.text_encoding,
                            userData(db, f.user_data_kind), f.callback,
                            nullptr, nullptr);
  }
  for (const AggregateFunctionSpec& f : aggregateFunctions) {
    // The reverse of the call above: the scalar slot is null, and step and result are both set.
    sqlite3_create_function(db, f.name, f.num_args, SQLITE_UTF8,
                            userData(db, f.user_data_kind), nullptr, f.step,
                            f.final);
  }
  return 0;
}
