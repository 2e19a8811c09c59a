/*
 * Opens a replacement checked against the document as read, then hands it one writer of the
 * buffer's lines, first to prepare and again at commit.
 */
#include "write-back.h"

#include <stdexcept>

WriteBack::WriteBack(const std::string& name, const ReadDocument& read, const LineBuffer& buffer)
    : buffer_(buffer) {
  ReplaceOptions options;
  options.expected = &read.identity;
  options.old_text = &read.bytes;
  options.text_at_commit = true;
  std::string error = file_.open(name, options);
  if (!error.empty()) throw std::runtime_error("Error writing " + name + ": " + error);
  file_.write_ahead([this](std::ostream& out) { write(out); });
}

void WriteBack::commit() {
  // The buffer must not change after construction: this writer reads it afresh, and its text could
  // otherwise differ from the one offered ahead.
  file_.commit_text([this](std::ostream& out) { write(out); });
}

void WriteBack::write(std::ostream& out) const { buffer_.write(out); }
