#include "data-importer.h"

#include "connection.h"

DataImporter::DataImporter(bool temporary) : verbosity(global_verbosity), temporary_table(temporary) {}
DataImporter::~DataImporter() {}
int DataImporter::run(int, char**) { return 0; }
int DataImporter::print_usage(const std::string&) { return 1; }
