// The distinct lines of an import, for -d: a set that keeps no text of
// its own.  For each distinct line it keeps a 32-bit hash and the location
// where the line was first seen (a byte position in the import's inputs,
// see ImportInputs); whether a line with an equal hash is the same line is
// asked of a comparison that reads the text at that location.
//
// One flat table (open addressing, linear probing) of 12 bytes a slot, at
// most 3/4 of them in use and, once it has grown, at least 3/8: at most 32
// bytes per distinct line, no allocation per line, and a look-up reads a
// stored text only when the hashes agree.  The table doubles in place
// (its pages are remapped, not copied), so growing needs no second table.
#ifndef DOCWEAVE_LINE_SET_H_
#define DOCWEAVE_LINE_SET_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

class LineSet {
 public:
  // Whether the line first seen at location is line.
  using SameLine = std::function<bool(uint64_t location, std::string_view line)>;
  using Hash = uint32_t (*)(std::string_view line);

  explicit LineSet(SameLine same_line);
  ~LineSet();
  LineSet(const LineSet&) = delete;
  LineSet& operator=(const LineSet&) = delete;

  // Adds line, seen at location; false, adding nothing, when an equal
  // line was added before.  Locations are below 2^63 - 1.  Throws
  // std::bad_alloc when the table cannot grow.
  bool add(std::string_view line, uint64_t location);

  // Forgets every line added and gives back the set's memory.
  void clear();

  // Replaces the hash of an empty set (tests force collisions with it).
  void set_hash(Hash hash) { hash_ = hash; }

  // The bytes the table holds now.
  size_t memory_bytes() const { return size_ * (sizeof(uint32_t) + sizeof(uint64_t)); }

 private:
  static constexpr uint64_t kEmpty = ~uint64_t(0);
  // Marks a line already placed while the table grows.
  static constexpr uint64_t kPlaced = uint64_t(1) << 63;

  // Doubles the table (at least 16 slots) and places every line anew.
  void grow();

  SameLine same_line_;
  Hash hash_;
  // Slot i holds a line when locations_[i] is not kEmpty; a power of two
  // of slots, size_ of them.
  uint32_t* hashes_ = nullptr;
  uint64_t* locations_ = nullptr;
  size_t size_ = 0;
  size_t count_ = 0;
};

#endif  // DOCWEAVE_LINE_SET_H_
