// The data file that a gnuplot script's PLOT and MULTIPLOT directives fill:
// its name, its header, and its comparison with an expected file.
#ifndef DOCWEAVE_GNUPLOT_DATAFILE_H_
#define DOCWEAVE_GNUPLOT_DATAFILE_H_

#include <ostream>
#include <string>

#include "check-diff.h"  // read_whole_stream, which reads the expected data file

// The document name cut before the last '.' of its last path component,
// followed by "-data.txt"; a last component without '.' is used whole.  So
// the data file lies beside the document: "plots/fig.gp" gives
// "plots/fig-data.txt", "rel1.2/fig" gives "rel1.2/fig-data.txt" and
// "../fig" gives "../fig-data.txt".  No gnuplot
// single-quoted literal can name a file whose name holds a line end or two
// single quotes in a row, so a document name holding a line end, or giving
// a data file name with two single quotes in a row, throws "Cannot name the
// data file of "<document>" in a gnuplot script: the name holds a line
// end." or "... holds two single quotes in a row." (the document name
// escaped as between double quotes).  A line end would break the data
// file's header as well.
std::string data_file_name(const std::string& document);

// The nine header lines and an empty line, each ended by a line feed.
void write_data_header(std::ostream& out, const std::string& document);

// A value as a data line holds it: line feed, carriage return, form feed
// and vertical tab each become a blank.  A line end inside a value would
// start a line of its own, and gnuplot takes a line of white space only for
// an empty one, so either could end a data set early and shift the
// numbers of all later ones.  A tab stays.
std::string data_file_value(std::string text);

// Check mode: compares the collected data with the file data_file.  An
// unreadable file reports "Error reading ..." and throws ProcessExit{1}; a
// difference lists the lines on stdout and throws std::runtime_error.
void compare_data_file(const std::string& data_file, const std::string& collected);

#endif  // DOCWEAVE_GNUPLOT_DATAFILE_H_
