// A set of the lines held in a vector that its owner only ever appends to.
// The set keeps positions in the vector, not copies, so every line is
// stored once, in the vector; only membership is ever asked of it.
//
// One flat table of hashes and positions (open addressing): a set of a
// million lines costs one allocation per doubling, not one per line, and a
// look-up compares the lines themselves only when their hashes agree.
#ifndef DOCWEAVE_LINE_SET_H_
#define DOCWEAVE_LINE_SET_H_

#include <cstddef>
#include <string>
#include <vector>

class LineSet {
 public:
  // lines must outlive the set, and the lines added must stay unchanged.
  explicit LineSet(const std::vector<std::string>* lines);

  // Adds line i of the vector; false, adding nothing, when a line equal to
  // it was added before.
  bool add(size_t i);

  // Forgets every line added and gives back the set's memory.
  void clear();

 private:
  static const size_t kEmpty = static_cast<size_t>(-1);
  struct Slot {
    size_t hash = 0;
    size_t position = kEmpty;
  };

  // Doubles the table (at least 16 slots) and places every slot anew.
  void grow();

  const std::vector<std::string>* lines_;
  std::vector<Slot> slots_;  // a power of two of them, at most 3/4 in use
  size_t count_ = 0;
};

#endif  // DOCWEAVE_LINE_SET_H_
