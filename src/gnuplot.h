// The gnuplot processor: scans a script for '#' directive comments, writes
// its data file and rewrites the lines the directives generate.
#ifndef DOCWEAVE_GNUPLOT_H_
#define DOCWEAVE_GNUPLOT_H_

#include <memory>
#include <string>

class FileReplacement;
class LineBuffer;

// Processes one script.  Its new data file replaces the old one only when
// the script has been processed to the end: at once, or, when data_file is
// given, by the caller's commit() of *data_file (left empty in check mode).
// A data file that cannot be opened throws "Fatal error opening datafile
// <name>: <error text>" before any directive runs.
void process_gnuplot(const std::string& name, LineBuffer& buffer,
                     std::unique_ptr<FileReplacement>* data_file = nullptr);

#endif  // DOCWEAVE_GNUPLOT_H_
