// Writing a processed document back over the file it was read from.
#ifndef DOCWEAVE_WRITE_BACK_H_
#define DOCWEAVE_WRITE_BACK_H_

#include <string>

#include "file-replacement.h"
#include "line-buffer.h"

// Replaces the document name (the target of a symbolic link, so that the
// link survives) with buffer's lines, the way FileReplacement chooses:
// owner, group, mode and hard links are kept, a special file is written
// directly.  read is the file the document was read from: when name no
// longer leads to it, nothing is written.  On any failure the document is
// left as it was (an in-place write that fails half-way names the backup
// holding the old text) and "Error writing <name>: <error text>" is thrown
// as a std::runtime_error.
void write_back(const std::string& name, const FileIdentity& read, const LineBuffer& buffer);

#endif  // DOCWEAVE_WRITE_BACK_H_
