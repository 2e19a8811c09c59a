#include "line-set.h"

#include <string_view>
#include <utility>

namespace {

uint32_t default_hash(std::string_view line) {
  const uint64_t hash = std::hash<std::string_view>()(line);
  return static_cast<uint32_t>(hash ^ (hash >> 32));
}

}  // namespace

LineSet::LineSet(SameLine same_line) : same_line_(std::move(same_line)), hash_(default_hash) {}

bool LineSet::add(std::string_view line, uint64_t location) {
  if ((count_ + 1) * 4 > locations_.size() * 3) grow();
  const uint32_t hash = hash_(line);
  const size_t mask = locations_.size() - 1;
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
  std::vector<uint32_t>().swap(hashes_);
  std::vector<uint64_t>().swap(locations_);
  count_ = 0;
}

void LineSet::grow() {
  const size_t size = locations_.empty() ? 16 : locations_.size() * 2;
  std::vector<uint32_t> old_hashes = std::move(hashes_);
  std::vector<uint64_t> old_locations = std::move(locations_);
  hashes_.assign(size, 0);
  locations_.assign(size, kEmpty);
  const size_t mask = size - 1;
  for (size_t i = 0; i < old_locations.size(); ++i) {
    if (old_locations[i] == kEmpty) continue;
    size_t s = old_hashes[i] & mask;
    while (locations_[s] != kEmpty) s = (s + 1) & mask;
    hashes_[s] = old_hashes[i];
    locations_[s] = old_locations[i];
  }
}
