/*
 * Linear probing over a power-of-two table: add() walks from a line's hash to an equal line or an
 * empty slot, which grow() keeps available.
 */
#include "line-set.h"

#include <functional>
#include <string_view>

LineSet::LineSet(const std::vector<std::string>* lines) : lines_(lines) {}

bool LineSet::add(size_t i) {
  // Comes before mask is taken, as growing changes the size: the 13th line in 16 slots (52 > 48)
  // makes 32.
  if ((count_ + 1) * 4 > slots_.size() * 3) grow();
  const std::string& line = (*lines_)[i];
  const size_t hash = std::hash<std::string_view>()(line);
  const size_t mask = slots_.size() - 1;
  for (size_t s = hash & mask;; s = (s + 1) & mask) {
    Slot& slot = slots_[s];
    if (slot.position == kEmpty) {
      slot.hash = hash;
      slot.position = i;
      ++count_;
      return true;
    }
    if (slot.hash == hash && (*lines_)[slot.position] == line) return false;
  }
}

void LineSet::clear() {
  std::vector<Slot>().swap(slots_);
  count_ = 0;
}

void LineSet::grow() {
  std::vector<Slot> old(slots_.empty() ? 16 : slots_.size() * 2);
  old.swap(slots_);
  const size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.position == kEmpty) continue;
    // The kept hash spares reading the lines again.
    size_t s = slot.hash & mask;
    while (slots_[s].position != kEmpty) s = (s + 1) & mask;
    slots_[s] = slot;
  }
}
