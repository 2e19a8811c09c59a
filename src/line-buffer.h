// One document held as its lines, edited in place by the directive handlers.
#ifndef DOCWEAVE_LINE_BUFFER_H_
#define DOCWEAVE_LINE_BUFFER_H_

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

// The lines of a document, kept with a gap of unused slots at the place of
// the latest edit.  A directive edits only at or after the line the scan is
// on, so the gap travels down the document once: a whole run of edits
// costs the lines they change plus one pass over the document, not every
// line behind each edit.  An edit above the gap is as correct, it only
// moves the gap back.  Slots in the gap hold no memory of their own.
class LineStore {
 public:
  LineStore() = default;
  // Implicit, so that a document may be given as the vector of its lines.
  LineStore(std::vector<std::string> lines);

  size_t size() const { return slots_.size() - gap_size(); }
  bool empty() const { return size() == 0; }
  // 0 <= i < size().
  std::string& operator[](size_t i) { return slots_[slot(i)]; }
  const std::string& operator[](size_t i) const { return slots_[slot(i)]; }

  void push_back(std::string line);
  // Lines [begin, end) give way to new_lines, moved in; begin <= end <= size().
  void replace(size_t begin, size_t end, std::vector<std::string>&& new_lines);
  // Every line, in order.
  std::vector<std::string> to_vector() const;

 private:
  size_t gap_size() const { return gap_end_ - gap_begin_; }
  size_t slot(size_t i) const { return i < gap_begin_ ? i : i + gap_size(); }
  // Puts the gap in front of line at.
  void move_gap(size_t at);
  // Widens the gap to at least room slots.
  void reserve_gap(size_t room);

  std::vector<std::string> slots_;
  size_t gap_begin_ = 0;
  size_t gap_end_ = 0;
};

class LineBuffer {
 public:
  // Lines without their line ends.
  LineStore lines;
  // The document's line-end style: true when its first line ended in CRLF.
  // write() ends every line with "\r\n" then, else with "\n".
  bool crlf = false;

  // Ranges are half-open [begin, end) with 0 <= begin <= end <= size();
  // begin == end inserts in front of line begin.  Every edit logs
  // "Inserting <what> at line <begin>" or
  // "Replace lines [<begin>,<end>) with <what>" on stderr.
  void replace_lines(int begin, int end, const std::vector<std::string>& new_lines,
                     const std::string& what);
  // The same, the new lines moved into the buffer instead of copied.
  void replace_lines(int begin, int end, std::vector<std::string>&& new_lines,
                     const std::string& what);
  // Cuts text at line feeds (as reading a stream would), prefixes each line
  // with indent spaces, then replace_lines.
  void replace_text(int begin, int end, int indent, const std::string& text,
                    const std::string& what);
  // Prefixes each new line with indent spaces, then replace_lines.
  void replace_indented(int begin, int end, int indent,
                        const std::vector<std::string>& new_lines, const std::string& what);
  void replace_indented(int begin, int end, int indent, std::vector<std::string>&& new_lines,
                        const std::string& what);
  // Every line followed by the document's line end, flushing after each.
  void write(std::ostream& out) const;

  const char* line_end() const { return crlf ? "\r\n" : "\n"; }
  int size() const { return static_cast<int>(lines.size()); }
  std::string& operator[](int i) { return lines[i]; }
  const std::string& operator[](int i) const { return lines[i]; }
};

#endif  // DOCWEAVE_LINE_BUFFER_H_
