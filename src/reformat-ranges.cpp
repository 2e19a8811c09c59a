// The row and column records of a REFORMAT clause, kept by index ranges.
#include <cstdint>
#include <iterator>
#include <limits>

#include "reformat.h"

void IndexFormats::split_at(unsigned index) {
  auto holder = ranges_.upper_bound(index);
  if (holder == ranges_.begin()) return;
  --holder;
  if (holder->first == index || holder->second.last < index) return;
  ranges_.emplace_hint(std::next(holder), index, holder->second);
  holder->second.last = index - 1;
}

void IndexFormats::merge(const NumberRange& range, const RowColumnFormat& format) {
  split_at(range.first);
  if (range.last != std::numeric_limits<unsigned>::max()) split_at(range.last + 1);
  // Every range from here on up to range.last now lies inside it; the gaps
  // between them get fresh records.
  std::uint64_t next = range.first;
  auto it = ranges_.lower_bound(range.first);
  while (next <= range.last) {
    if (it == ranges_.end() || it->first > next) {
      unsigned gap_last =
          it == ranges_.end() || it->first > range.last ? range.last : it->first - 1;
      it = ranges_.emplace_hint(it, static_cast<unsigned>(next), Range{gap_last, RowColumnFormat()});
    }
    it->second.format.merge(format);
    next = std::uint64_t(it->second.last) + 1;
    ++it;
  }
}

const RowColumnFormat* IndexFormats::find(unsigned index) const {
  auto holder = ranges_.upper_bound(index);
  if (holder == ranges_.begin()) return nullptr;
  --holder;
  return holder->second.last < index ? nullptr : &holder->second.format;
}

RowColumnFormat& IndexFormats::operator[](unsigned index) {
  // Most calls find the record that an earlier call made.
  auto holder = ranges_.upper_bound(index);
  if (holder != ranges_.begin()) {
    --holder;
    if (holder->first == index && holder->second.last == index) return holder->second.format;
  }
  split_at(index);
  if (index != std::numeric_limits<unsigned>::max()) split_at(index + 1);
  auto found = ranges_.find(index);
  if (found == ranges_.end()) {
    found = ranges_.emplace(index, Range{index, RowColumnFormat()}).first;
  }
  return found->second.format;
}
