// Writing a processed document back over the file it was read from.
#ifndef DOCWEAVE_WRITE_BACK_H_
#define DOCWEAVE_WRITE_BACK_H_

#include <string>

#include "file-replacement.h"
#include "line-buffer.h"

// A document as it was read: which file, in which state, with which bytes
// (exactly as read, before the line buffer made its line ends uniform).
struct ReadDocument {
  FileIdentity identity;
  std::string bytes;
};

// Replaces the document name (the target of a symbolic link, so that the
// link survives) with a buffer's lines, the way FileReplacement chooses:
// owner, group, mode, extended attributes and hard links are kept, a
// special file is written directly.  When name no longer leads to the file
// read, or that file was changed since, nothing is written.  Every failure
// throws "Error writing <name>: <error text>" as a std::runtime_error.
class WriteBack {
 public:
  // Checks the document and prepares its replacement with buffer's lines:
  // by rename, the new text is written out now.  Throws when the document
  // was replaced or changed or cannot be written.  read and buffer must
  // outlive the object.
  WriteBack(const std::string& name, const ReadDocument& read, const LineBuffer& buffer);

  // Checks the document again and makes the new text its contents.  A
  // failure leaves the document as it was, except where
  // FileReplacement::commit() says.
  void commit();

 private:
  void write(std::ostream& out) const;

  const LineBuffer& buffer_;
  FileReplacement file_;
};

#endif  // DOCWEAVE_WRITE_BACK_H_
