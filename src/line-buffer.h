// One document held as its lines, edited in place by the directive handlers.
#ifndef DOCWEAVE_LINE_BUFFER_H_
#define DOCWEAVE_LINE_BUFFER_H_

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

// The lines of a document, kept with a gap of unused slots at the place of
// the latest edit.  A directive edits only at or after the line the scan is
// on, so the gap travels down the document once: a whole run of edits
// costs the lines they change plus one pass over the document, not every
// line behind each edit.  An edit above the gap is as correct, it only
// moves the gap back.  Slots in the gap hold no memory of their own.
//
// Besides the edits it offers the forms of a vector that callers fill,
// compare and walk a document with.
class LineStore {
 public:
  // A read-only walk over the lines in order.
  class const_iterator {
   public:
    typedef std::random_access_iterator_tag iterator_category;
    typedef std::string value_type;
    typedef std::ptrdiff_t difference_type;
    typedef const std::string* pointer;
    typedef const std::string& reference;

    const_iterator() = default;
    const_iterator(const LineStore* store, size_t index) : store_(store), index_(index) {}
    reference operator*() const { return (*store_)[index_]; }
    pointer operator->() const { return &(*store_)[index_]; }
    reference operator[](difference_type n) const { return *(*this + n); }
    const_iterator& operator++() { ++index_; return *this; }
    const_iterator operator++(int) { const_iterator old = *this; ++index_; return old; }
    const_iterator& operator--() { --index_; return *this; }
    const_iterator operator--(int) { const_iterator old = *this; --index_; return old; }
    const_iterator& operator+=(difference_type n) { index_ += n; return *this; }
    const_iterator& operator-=(difference_type n) { index_ -= n; return *this; }
    const_iterator operator+(difference_type n) const { return const_iterator(store_, index_ + n); }
    const_iterator operator-(difference_type n) const { return const_iterator(store_, index_ - n); }
    difference_type operator-(const const_iterator& other) const {
      return static_cast<difference_type>(index_) - static_cast<difference_type>(other.index_);
    }
    bool operator==(const const_iterator& other) const { return index_ == other.index_; }
    bool operator!=(const const_iterator& other) const { return index_ != other.index_; }
    bool operator<(const const_iterator& other) const { return index_ < other.index_; }
    bool operator>(const const_iterator& other) const { return index_ > other.index_; }
    bool operator<=(const const_iterator& other) const { return index_ <= other.index_; }
    bool operator>=(const const_iterator& other) const { return index_ >= other.index_; }
    size_t index() const { return index_; }

   private:
    const LineStore* store_ = nullptr;
    size_t index_ = 0;
  };
  typedef std::string value_type;

  LineStore() = default;
  // Implicit, so that a document may be given as the list of its lines.
  LineStore(std::vector<std::string> lines);
  LineStore(std::initializer_list<std::string> lines);
  // A copy of every line, in order.
  operator std::vector<std::string>() const { return to_vector(); }

  size_t size() const { return slots_.size() - gap_size(); }
  bool empty() const { return size() == 0; }
  // 0 <= i < size().
  std::string& operator[](size_t i) { return slots_[slot(i)]; }
  const std::string& operator[](size_t i) const { return slots_[slot(i)]; }
  const std::string& back() const { return (*this)[size() - 1]; }
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, size()); }

  void push_back(std::string line);
  // count copies of line, in place of every line.
  void assign(size_t count, const std::string& line);
  // Copies [first, last) in front of line at.
  template <class Iterator>
  void insert(const_iterator at, Iterator first, Iterator last) {
    replace(at.index(), at.index(), std::vector<std::string>(first, last));
  }
  // Lines [begin, end) give way to new_lines, moved in; begin <= end <= size().
  void replace(size_t begin, size_t end, std::vector<std::string>&& new_lines);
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

bool operator==(const LineStore& lines, const std::vector<std::string>& other);
bool operator==(const std::vector<std::string>& other, const LineStore& lines);
bool operator!=(const LineStore& lines, const std::vector<std::string>& other);
bool operator!=(const std::vector<std::string>& other, const LineStore& lines);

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
