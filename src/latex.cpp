#include "latex.h"

#include "line-buffer.h"

void process_latex(const std::string&, LineBuffer&) {}
