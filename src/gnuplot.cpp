#include "gnuplot.h"

#include "line-buffer.h"

void process_gnuplot(const std::string&, LineBuffer&) {}
