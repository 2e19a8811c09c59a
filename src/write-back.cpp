/*
 * Turns an error text from opening the replacement into an exception, and otherwise streams the
 * buffer into it at commit.
 */
#include "write-back.h"

#include <stdexcept>

void write_back(const std::string& name, const FileIdentity& read, const LineBuffer& buffer) {
  FileReplacement file;
  ReplaceOptions options;
  options.expected = &read;
  options.text_at_commit = true;
  std::string error = file.open(name, options);
  if (!error.empty()) throw std::runtime_error("Error writing " + name + ": " + error);
  file.commit_text([&](std::ostream& out) { buffer.write(out); });
}
