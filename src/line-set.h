// The distinct lines of an import, for -d: a set that keeps no text of
// its own.  For each distinct line it keeps a 32-bit hash and the location
// where the line was first seen (a byte position in the import's inputs,
// see ImportInputs); whether a line with an equal hash is the same line is
// asked of a comparison that reads the text at that location.
//
// One flat table (open addressing, linear probing) of 12 bytes a slot, at
// most 3/4 of them in use and, but right after clear(), at least 3/8: at
// most 32 bytes per distinct line, no allocation per line, and a look-up
// reads a stored text only when the hashes agree.
#ifndef DOCWEAVE_LINE_SET_H_
#define DOCWEAVE_LINE_SET_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

class LineSet {
 public:
  // Whether the line first seen at location is line.
  using SameLine = std::function<bool(uint64_t location, std::string_view line)>;
  using Hash = uint32_t (*)(std::string_view line);

  explicit LineSet(SameLine same_line);

  // Adds line, seen at location; false, adding nothing, when an equal
  // line was added before.  Locations are below 2^64 - 1.
  bool add(std::string_view line, uint64_t location);

  // Forgets every line added and gives back the set's memory.
  void clear();

  // Replaces the hash of an empty set (tests force collisions with it).
  void set_hash(Hash hash) { hash_ = hash; }

  // The bytes the table holds now.
  size_t memory_bytes() const {
    return hashes_.capacity() * sizeof(uint32_t) + locations_.capacity() * sizeof(uint64_t);
  }

 private:
  static constexpr uint64_t kEmpty = ~uint64_t(0);

  // Doubles the table (at least 16 slots) and places every line anew.
  void grow();

  SameLine same_line_;
  Hash hash_;
  // Slot i holds a line when locations_[i] is not kEmpty; a power of two
  // of slots.
  std::vector<uint32_t> hashes_;
  std::vector<uint64_t> locations_;
  size_t count_ = 0;
};

#endif  // DOCWEAVE_LINE_SET_H_
