#include "sql-database.h"

SqlQueryImpl::SqlQueryImpl(const std::string& text) : sql(text) {}
SqlQueryImpl::~SqlQueryImpl() {}
void SqlQueryImpl::map_column_names() {}
bool SqlQueryImpl::has_column(const std::string&) { return false; }
unsigned SqlQueryImpl::column_index(const std::string&) { return 0; }
std::string SqlQueryImpl::render_text_table() { return std::string(); }
