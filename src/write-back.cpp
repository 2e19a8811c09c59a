#include "write-back.h"

#include <stdexcept>

WriteBack::WriteBack(const std::string& name, const ReadDocument& read) {
  ReplaceOptions options;
  options.expected = &read.identity;
  options.old_text = &read.bytes;
  options.text_at_commit = true;
  std::string error = file_.open(name, options);
  if (!error.empty()) throw std::runtime_error("Error writing " + name + ": " + error);
}

void WriteBack::commit(const LineBuffer& buffer) {
  file_.commit_text([&](std::ostream& out) { buffer.write(out); });
}
