// The gnuplot processor: scans a script for '#' directive comments, writes
// its data file and rewrites the lines the directives generate.
#ifndef DOCWEAVE_GNUPLOT_H_
#define DOCWEAVE_GNUPLOT_H_

#include <string>

class LineBuffer;

void process_gnuplot(const std::string& name, LineBuffer& buffer);

#endif  // DOCWEAVE_GNUPLOT_H_
