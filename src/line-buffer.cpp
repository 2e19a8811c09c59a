#include "line-buffer.h"

#include <algorithm>
#include <iostream>
#include <utility>

namespace {

// Gives up the line's memory: a slot that joins the gap keeps none.
void release(std::string& line) { std::string().swap(line); }

// Cuts text the way reading lines from a stream does (a line feed at the
// very end starts no further line, and an empty text gives no lines) and
// puts indent spaces in front of each line.
std::vector<std::string> indented_lines(const std::string& text, int indent) {
  const size_t spaces = indent > 0 ? static_cast<size_t>(indent) : 0;
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t feed = text.find('\n', start);
    size_t stop = feed == std::string::npos ? text.size() : feed;
    std::string line;
    line.reserve(spaces + stop - start);
    line.append(spaces, ' ');
    line.append(text, start, stop - start);
    lines.push_back(std::move(line));
    if (feed == std::string::npos) break;
    start = feed + 1;
  }
  return lines;
}

}  // namespace

LineStore::LineStore(std::vector<std::string> lines)
    : slots_(std::move(lines)), gap_begin_(slots_.size()), gap_end_(slots_.size()) {}

LineStore::LineStore(std::initializer_list<std::string> lines)
    : LineStore(std::vector<std::string>(lines)) {}

void LineStore::assign(size_t count, const std::string& line) {
  *this = LineStore(std::vector<std::string>(count, line));
}

void LineStore::push_back(std::string line) {
  // Reading a document appends line after line: the vector grows by itself
  // then, without making and moving empty slots for a gap at the end.
  if (gap_end_ == slots_.size()) {
    slots_.resize(gap_begin_);
    slots_.push_back(std::move(line));
    gap_begin_ = gap_end_ = slots_.size();
    return;
  }
  move_gap(size());
  reserve_gap(1);
  slots_[gap_begin_++] = std::move(line);
}

void LineStore::replace(size_t begin, size_t end, std::vector<std::string>&& new_lines) {
  move_gap(begin);
  for (size_t i = begin; i < end; ++i) release(slots_[gap_end_++]);
  reserve_gap(new_lines.size());
  for (std::string& line : new_lines) slots_[gap_begin_++] = std::move(line);
}

std::vector<std::string> LineStore::to_vector() const {
  std::vector<std::string> lines(slots_.begin(), slots_.begin() + gap_begin_);
  lines.insert(lines.end(), slots_.begin() + gap_end_, slots_.end());
  return lines;
}

bool operator==(const LineStore& lines, const std::vector<std::string>& other) {
  return lines.size() == other.size() && std::equal(other.begin(), other.end(), lines.begin());
}

bool operator==(const std::vector<std::string>& other, const LineStore& lines) {
  return lines == other;
}

bool operator!=(const LineStore& lines, const std::vector<std::string>& other) {
  return !(lines == other);
}

bool operator!=(const std::vector<std::string>& other, const LineStore& lines) {
  return !(lines == other);
}

void LineStore::move_gap(size_t at) {
  if (gap_size() == 0) {
    // Nothing to move past: moving a line onto itself would empty it.
    gap_begin_ = gap_end_ = at;
  } else if (at < gap_begin_) {
    std::move_backward(slots_.begin() + at, slots_.begin() + gap_begin_,
                       slots_.begin() + gap_end_);
    gap_end_ -= gap_begin_ - at;
    gap_begin_ = at;
  } else if (at > gap_begin_) {
    const size_t count = at - gap_begin_;
    std::move(slots_.begin() + gap_end_, slots_.begin() + gap_end_ + count,
              slots_.begin() + gap_begin_);
    gap_begin_ += count;
    gap_end_ += count;
  }
}

void LineStore::reserve_gap(size_t room) {
  if (gap_size() >= room) return;
  // Growing by half the lines beyond the need keeps a run of appends linear.
  const size_t extra = room - gap_size() + size() / 2 + 16;
  std::vector<std::string> grown(slots_.size() + extra);
  std::move(slots_.begin(), slots_.begin() + gap_begin_, grown.begin());
  std::move(slots_.begin() + gap_end_, slots_.end(),
            grown.end() - static_cast<std::ptrdiff_t>(slots_.size() - gap_end_));
  gap_end_ += extra;
  slots_.swap(grown);
}

void LineBuffer::replace_lines(int begin, int end, const std::vector<std::string>& new_lines,
                               const std::string& what) {
  replace_lines(begin, end, std::vector<std::string>(new_lines), what);
}

void LineBuffer::replace_lines(int begin, int end, std::vector<std::string>&& new_lines,
                               const std::string& what) {
  // One write per log line: standard error is unbuffered, and a document
  // of many directives logs as many lines.
  std::string log = begin == end ? "Inserting " + what + " at line " + std::to_string(begin)
                                 : "Replace lines [" + std::to_string(begin) + "," +
                                       std::to_string(end) + ") with " + what;
  log += '\n';
  std::cerr << log << std::flush;
  // Callers keep 0 <= begin <= end <= size(); a range outside that is
  // narrowed to the buffer rather than touching memory beyond it.
  int first = std::clamp(begin, 0, size());
  int last = std::clamp(end, first, size());
  lines.replace(static_cast<size_t>(first), static_cast<size_t>(last), std::move(new_lines));
}

void LineBuffer::replace_text(int begin, int end, int indent, const std::string& text,
                              const std::string& what) {
  replace_lines(begin, end, indented_lines(text, indent), what);
}

void LineBuffer::replace_indented(int begin, int end, int indent,
                                  const std::vector<std::string>& new_lines,
                                  const std::string& what) {
  replace_indented(begin, end, indent, std::vector<std::string>(new_lines), what);
}

void LineBuffer::replace_indented(int begin, int end, int indent,
                                  std::vector<std::string>&& new_lines,
                                  const std::string& what) {
  if (indent > 0) {
    for (std::string& line : new_lines) line.insert(0, static_cast<size_t>(indent), ' ');
  }
  replace_lines(begin, end, std::move(new_lines), what);
}

void LineBuffer::write(std::ostream& out) const {
  // Unformatted writes: a line is bytes, and the line end's length is known.
  const size_t end_length = crlf ? 2 : 1;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
    out.write(line_end(), static_cast<std::streamsize>(end_length));
    out.flush();
  }
}
