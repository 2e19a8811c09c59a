#include "check-diff.h"

#include <sstream>

namespace {

// Reads the next line; true only when the reader is still fully good after
// it, so that a last line without a line end does not count as delivered.
bool deliver(std::istream& in, std::string* line) {
  std::getline(in, *line);
  return in.good();
}

// A CRLF document's lines keep their "\r" for the comparison, so that a
// changed line end counts as a difference; the listing shows them without.
std::string shown(const std::string& line) {
  if (!line.empty() && line.back() == '\r') return line.substr(0, line.size() - 1);
  return line;
}

}  // namespace

void write_line_differences(const std::string& processed, const std::string& expected,
                            std::ostream& out) {
  std::istringstream a(processed);
  std::istringstream b(expected);
  std::string line_a;
  std::string line_b;
  for (long n = 0;; ++n) {
    bool got_a = deliver(a, &line_a);
    bool got_b = deliver(b, &line_b);
    if (!got_a && !got_b) break;
    if (line_a != line_b) {
      out << "A#" << n << "#" << shown(line_a) << "\n";
      out << "B#" << n << "#" << shown(line_b) << "\n";
    }
    line_a.clear();
    line_b.clear();
  }
}
