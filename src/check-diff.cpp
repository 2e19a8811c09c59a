#include "check-diff.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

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

bool report_unreadable(const std::string& name) {
  std::cerr << "Error reading " << name << ": " << std::strerror(errno) << std::endl;
  return false;
}

}  // namespace

std::string read_whole_stream(std::istream& in) {
  std::string result;
  char block[8192];
  while (in.read(block, sizeof block)) result.append(block, sizeof block);
  result.append(block, static_cast<size_t>(in.gcount()));
  return result;
}

bool matches_expected_file(const std::string& expected_name, const std::string& collected,
                           const std::string& what) {
  std::ifstream in(expected_name, std::ios::in | std::ios::binary);
  if (!in.is_open()) return report_unreadable(expected_name);
  const std::string expected = read_whole_stream(in);
  // Opening a directory succeeds and only the read fails.
  if (in.bad()) return report_unreadable(expected_name);
  if (expected == collected) return true;
  std::cerr << "Mismatch to expected output " << what << ":" << std::endl;
  write_line_differences(collected, expected, std::cout);
  std::cout.flush();
  throw std::runtime_error("Mismatch to expected output " + what + " " + expected_name);
}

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
