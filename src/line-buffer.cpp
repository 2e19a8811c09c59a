#include "line-buffer.h"

#include <algorithm>
#include <iostream>

namespace {

// Cuts text the way reading lines from a stream does: a line feed at the
// very end starts no further line, and an empty text gives no lines.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t feed = text.find('\n', start);
    if (feed == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, feed - start));
    start = feed + 1;
  }
  return lines;
}

std::vector<std::string> indented(const std::vector<std::string>& lines, int indent) {
  std::string spaces(indent > 0 ? indent : 0, ' ');
  std::vector<std::string> result;
  result.reserve(lines.size());
  for (const std::string& line : lines) result.push_back(spaces + line);
  return result;
}

}  // namespace

void LineBuffer::replace_lines(int begin, int end, const std::vector<std::string>& new_lines,
                               const std::string& what) {
  if (begin == end) {
    std::cerr << "Inserting " << what << " at line " << begin << std::endl;
  } else {
    std::cerr << "Replace lines [" << begin << "," << end << ") with " << what << std::endl;
  }
  // Callers keep 0 <= begin <= end <= size(); a range outside that is
  // narrowed to the buffer rather than touching memory beyond it.
  int first = std::clamp(begin, 0, size());
  int last = std::clamp(end, first, size());
  lines.erase(lines.begin() + first, lines.begin() + last);
  lines.insert(lines.begin() + first, new_lines.begin(), new_lines.end());
}

void LineBuffer::replace_text(int begin, int end, int indent, const std::string& text,
                              const std::string& what) {
  replace_lines(begin, end, indented(split_lines(text), indent), what);
}

void LineBuffer::replace_indented(int begin, int end, int indent,
                                  const std::vector<std::string>& new_lines,
                                  const std::string& what) {
  if (indent == 0) {
    replace_lines(begin, end, new_lines, what);
  } else {
    replace_lines(begin, end, indented(new_lines, indent), what);
  }
}

void LineBuffer::write(std::ostream& out) const {
  for (const std::string& line : lines) {
    out << line << line_end();
    out.flush();
  }
}
