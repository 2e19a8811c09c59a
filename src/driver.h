// The processing driver: parses the tool's options, connects the database,
// runs every named document (or standard input) through its processor and
// writes the results back, to an output stream, or against an expected file.
#ifndef DOCWEAVE_DRIVER_H_
#define DOCWEAVE_DRIVER_H_

#include <istream>
#include <memory>
#include <string>

#include "line-buffer.h"
#include "line-text.h"  // ends_with, which picks a document's type by its suffix

class FileReplacement;

// Set by -f (the last one wins); empty means the file name decides.
extern std::string forced_file_type;

// Returns 0 on success, 1 after the usage text, an invalid option or an
// unreadable expected file in check mode; every other failure is a
// std::runtime_error.  argv is reordered and edited in place.
int driver_main(int argc, char** argv);

// Reads one document from in (lines lose their "\n" and a "\r" before it;
// the buffer's crlf flag records whether the first line ended in CRLF),
// processes it as the type that -f or the name's suffix selects, and
// returns its lines.  Throws on an unknown type, a failed read, or a line
// holding a NUL byte ("Error reading <name>: not a text document (it holds
// a NUL byte)"), which is checked before anything is processed.  A gnuplot
// document's data file is left in *data_file for the caller to commit, or
// committed at once when data_file is null.
LineBuffer process_stream(const std::string& name, std::istream& in,
                          std::unique_ptr<FileReplacement>* data_file = nullptr);

#endif  // DOCWEAVE_DRIVER_H_
