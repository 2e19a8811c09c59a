#include "line-set.h"

#include <sys/mman.h>

#include <new>
#include <string_view>
#include <utility>

namespace {

uint32_t default_hash(std::string_view line) {
  const uint64_t hash = std::hash<std::string_view>()(line);
  return static_cast<uint32_t>(hash ^ (hash >> 32));
}

// The table's arrays live in their own mappings, so that doubling one
// moves its pages instead of copying its bytes into a second block.
template <typename T>
T* remap(T* array, size_t old_count, size_t new_count) {
  void* memory = array == nullptr
                     ? mmap(nullptr, new_count * sizeof(T), PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                     : mremap(array, old_count * sizeof(T), new_count * sizeof(T), MREMAP_MAYMOVE);
  if (memory == MAP_FAILED) throw std::bad_alloc();
  return static_cast<T*>(memory);
}

template <typename T>
void unmap(T* array, size_t count) {
  if (array != nullptr) munmap(array, count * sizeof(T));
}

}  // namespace

LineSet::LineSet(SameLine same_line) : same_line_(std::move(same_line)), hash_(default_hash) {}

LineSet::~LineSet() { clear(); }

bool LineSet::add(std::string_view line, uint64_t location) {
  if ((count_ + 1) * 4 > size_ * 3) grow();
  const uint32_t hash = hash_(line);
  const size_t mask = size_ - 1;
  for (size_t s = hash & mask;; s = (s + 1) & mask) {
    if (locations_[s] == kEmpty) {
      hashes_[s] = hash;
      locations_[s] = location;
      ++count_;
      return true;
    }
    if (hashes_[s] == hash && same_line_(locations_[s], line)) return false;
  }
}

void LineSet::clear() {
  unmap(hashes_, size_);
  unmap(locations_, size_);
  hashes_ = nullptr;
  locations_ = nullptr;
  size_ = 0;
  count_ = 0;
}

void LineSet::grow() {
  const size_t old_size = size_;
  const size_t size = old_size == 0 ? 16 : old_size * 2;
  hashes_ = remap(hashes_, old_size, size);
  locations_ = remap(locations_, old_size, size);
  size_ = size;
  for (size_t i = old_size; i < size; ++i) locations_[i] = kEmpty;
  // In place: each line not yet placed is taken out and put at the first
  // slot from its new home that is free or holds another line not yet
  // placed, which then goes on in its stead.  A placed line is never moved
  // again, and only slots of placed lines lie between a placed line and
  // its home, so every placed line stays where a look-up finds it.
  const size_t mask = size - 1;
  for (size_t i = 0; i < old_size; ++i) {
    if (locations_[i] == kEmpty || (locations_[i] & kPlaced) != 0) continue;
    uint32_t hash = hashes_[i];
    uint64_t location = locations_[i];
    locations_[i] = kEmpty;
    for (size_t s = hash & mask;; s = (s + 1) & mask) {
      if (locations_[s] != kEmpty && (locations_[s] & kPlaced) != 0) continue;
      const bool free = locations_[s] == kEmpty;
      std::swap(hash, hashes_[s]);
      std::swap(location, locations_[s]);
      locations_[s] |= kPlaced;
      if (free) break;
      // The line displaced from s looks for its own place, from its home.
      s = (hash & mask) - 1;
    }
  }
  for (size_t i = 0; i < size; ++i) {
    if (locations_[i] != kEmpty) locations_[i] &= ~kPlaced;
  }
}
