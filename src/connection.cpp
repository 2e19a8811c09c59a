#include "connection.h"

#include "sql-database.h"

SqlDatabase* global_connection = nullptr;
int global_verbosity = 0;
bool check_output = false;
std::vector<std::string> selected_ranges;

bool connect_database(const std::string&) { return false; }
void disconnect_database() {}
