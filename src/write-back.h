// Replacing a document's file with its new lines without ever losing it.
#ifndef DOCWEAVE_WRITE_BACK_H_
#define DOCWEAVE_WRITE_BACK_H_

#include <string>

#include "line-buffer.h"

// Writes buffer to a temporary file beside the document (beside the target
// of a symbolic link), gives it the document's permission bits and renames
// it over the document.  On any failure the temporary file is removed, the
// document is left as it was, and "Error writing <name>: <error text>" is
// thrown as a std::runtime_error.
void write_back(const std::string& name, const LineBuffer& buffer);

#endif  // DOCWEAVE_WRITE_BACK_H_
