// TABULAR, TABTABLE and DEFMACRO: recognised; their blocks are not written
// yet.
#include "latex-handlers.h"

void LatexProcessor::process_tabular(unsigned, int, const std::string&, const std::string&,
                                     const std::string&, const std::string&,
                                     const std::string&) {}

void LatexProcessor::process_defmacro(unsigned, int, const std::string&) {}
