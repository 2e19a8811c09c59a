// One document held as its lines, edited in place by the directive handlers.
#ifndef DOCWEAVE_LINE_BUFFER_H_
#define DOCWEAVE_LINE_BUFFER_H_

#include <ostream>
#include <string>
#include <vector>

class LineBuffer {
 public:
  // Lines without their line ends.
  std::vector<std::string> lines;
  // The document's line-end style: true when its first line ended in CRLF.
  // write() ends every line with "\r\n" then, else with "\n".
  bool crlf = false;

  // Ranges are half-open [begin, end) with 0 <= begin <= end <= size();
  // begin == end inserts in front of line begin.  Every edit logs
  // "Inserting <what> at line <begin>" or
  // "Replace lines [<begin>,<end>) with <what>" on stderr.
  void replace_lines(int begin, int end, const std::vector<std::string>& new_lines,
                     const std::string& what);
  // Cuts text at line feeds (as reading a stream would), prefixes each line
  // with indent spaces, then replace_lines.
  void replace_text(int begin, int end, int indent, const std::string& text,
                    const std::string& what);
  // Prefixes each new line with indent spaces, then replace_lines.
  void replace_indented(int begin, int end, int indent,
                        const std::vector<std::string>& new_lines, const std::string& what);
  // Every line followed by the document's line end, flushing after each.
  void write(std::ostream& out) const;

  const char* line_end() const { return crlf ? "\r\n" : "\n"; }
  int size() const { return static_cast<int>(lines.size()); }
  std::string& operator[](int i) { return lines[i]; }
  const std::string& operator[](int i) const { return lines[i]; }
};

#endif  // DOCWEAVE_LINE_BUFFER_H_
