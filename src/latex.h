// The LaTeX processor: scans a document for '%' directive comments and
// rewrites the lines they generate.
#ifndef DOCWEAVE_LATEX_H_
#define DOCWEAVE_LATEX_H_

#include <string>

class LineBuffer;

void process_latex(const std::string& name, LineBuffer& buffer);

#endif  // DOCWEAVE_LATEX_H_
