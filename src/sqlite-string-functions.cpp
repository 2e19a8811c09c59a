#include "sqlite-functions-internal.h"

void differenceFunc(sqlite3_context*, int, sqlite3_value**) {}
void replicateFunc(sqlite3_context*, int, sqlite3_value**) {}
void charindexFunc(sqlite3_context*, int, sqlite3_value**) {}
void leftFunc(sqlite3_context*, int, sqlite3_value**) {}
void rightFunc(sqlite3_context*, int, sqlite3_value**) {}
void reverseFunc(sqlite3_context*, int, sqlite3_value**) {}
void properFunc(sqlite3_context*, int, sqlite3_value**) {}
void padlFunc(sqlite3_context*, int, sqlite3_value**) {}
void padrFunc(sqlite3_context*, int, sqlite3_value**) {}
void padcFunc(sqlite3_context*, int, sqlite3_value**) {}
void strfilterFunc(sqlite3_context*, int, sqlite3_value**) {}
