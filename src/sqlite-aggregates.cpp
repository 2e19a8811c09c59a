#include "sqlite-functions-internal.h"

void varianceStep(sqlite3_context*, int, sqlite3_value**) {}
void modeStep(sqlite3_context*, int, sqlite3_value**) {}
void modeStepArg(sqlite3_context*, int, sqlite3_value**) {}
void stdevResult(sqlite3_context*) {}
void varianceResult(sqlite3_context*) {}
void modeResult(sqlite3_context*) {}
void medianResult(sqlite3_context*) {}
void lowerQuartileResult(sqlite3_context*) {}
void upperQuartileResult(sqlite3_context*) {}
void quantileResult(sqlite3_context*) {}
