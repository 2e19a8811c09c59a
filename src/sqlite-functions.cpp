#include "sqlite-functions.h"

int registerSqlFunctions(sqlite3*) { return 0; }
