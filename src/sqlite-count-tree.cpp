/*
 * Counts how often each value of a group occurs, without a tree: inserts append to unsorted
 * chunks, and the walk sorts each chunk and merges them through a min-heap. The visitor thus gets
 * distinct values in ascending order, each with its total count. Insertion reports exhausted
 * memory by returning false, whereas the walk may throw std::bad_alloc from reserving its heap,
 * which its caller must catch.
 */
#include "sqlite-count-tree.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <vector>

namespace {

// Chunks start small, since a GROUP BY may hold many small groups, and
// double up to a fixed size, so that the unused end of the last chunk stays
// small beside a large group.
const size_t kFirstChunk = 16;
const size_t kLargestChunk = size_t{1} << 16;

template <typename T>
struct Chunk {
  std::unique_ptr<T[]> values;
  size_t size;
  size_t capacity;
};

template <typename T>
bool append(std::vector<Chunk<T>>& chunks, T value) {
  // Full chunks are never moved or enlarged. 100 values, for example, fill chunks of 16 and 32 and
  // put the remaining 52 into one of 64.
  if (chunks.empty() || chunks.back().size == chunks.back().capacity) {
    size_t capacity = chunks.empty()
                          ? kFirstChunk
                          : std::min(chunks.back().capacity * 2, kLargestChunk);
    Chunk<T> chunk{std::unique_ptr<T[]>(new (std::nothrow) T[capacity]), 0,
                   capacity};
    if (!chunk.values) return false;
    try {
      // If the list itself cannot grow, the new chunk is freed by its unique_ptr and the earlier
      // values stay in place.
      chunks.push_back(std::move(chunk));
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  Chunk<T>& last = chunks.back();
  last.values[last.size++] = value;
  return true;
}

template <typename T>
void sortChunk(T* begin, T* end) {
  if (std::is_sorted(begin, end)) return;
  // Descending input, repeated values included, needs only a linear reversal instead of a full
  // sort.
  if (std::is_sorted(begin, end, std::greater<T>())) {
    std::reverse(begin, end);
    return;
  }
  std::sort(begin, end);
}

// The unread part of one sorted chunk.
template <typename T>
struct Cursor {
  const T* next;
  const T* end;
};

// Restores the min-heap order on the cursors' next values below `i`.
template <typename T>
void siftDown(std::vector<Cursor<T>>& heap, size_t i) {
  size_t n = heap.size();
  for (;;) {
    size_t smallest = i;
    size_t left = 2 * i + 1;
    size_t right = left + 1;
    if (left < n && *heap[left].next < *heap[smallest].next) smallest = left;
    if (right < n && *heap[right].next < *heap[smallest].next) smallest = right;
    if (smallest == i) return;
    std::swap(heap[i], heap[smallest]);
    i = smallest;
  }
}

CountValue makeValue(int64_t v) { return CountValue{v, 0.0}; }
CountValue makeValue(double v) { return CountValue{0, v}; }

// Sorts every chunk, then merges them, counting equal values across chunks.
template <typename T>
void walkChunks(std::vector<Chunk<T>>& chunks, CountVisit visit, void* state) {
  std::vector<Cursor<T>> heap;
  heap.reserve(chunks.size());
  for (Chunk<T>& chunk : chunks) {
    T* begin = chunk.values.get();
    sortChunk(begin, begin + chunk.size);
    if (chunk.size > 0) heap.push_back(Cursor<T>{begin, begin + chunk.size});
  }
  // Starts at the last cursor that has a child; testing before the decrement lets the unsigned
  // index stop after 0.
  for (size_t i = heap.size() / 2; i-- > 0;) siftDown(heap, i);

  while (!heap.empty()) {
    const T value = *heap[0].next;
    int64_t count = 0;
    // One value may head several chunks: with {1,3} and {1,2}, the first pass counts one 1, the
    // sift brings up the other chunk, and the visitor gets 1 with count 2.
    do {
      Cursor<T>& top = heap[0];
      while (top.next != top.end && *top.next == value) {
        ++top.next;
        ++count;
      }
      // An exhausted cursor must leave the heap before the sift, which dereferences next of every
      // cursor it compares.
      if (top.next == top.end) {
        top = heap.back();
        heap.pop_back();
      }
      if (!heap.empty()) siftDown(heap, 0);
    } while (!heap.empty() && *heap[0].next == value);
    // A visitor returning false ends the walk early, leaving larger values unvisited.
    if (!visit(makeValue(value), count, state)) return;
  }
}

}  // namespace

struct CountTree {
  CountKind kind;
  std::vector<Chunk<int64_t>> ints;
  std::vector<Chunk<double>> doubles;
};

CountTree* countTreeInit(CountKind kind) {
  CountTree* tree = new (std::nothrow) CountTree;
  if (tree) tree->kind = kind;
  return tree;
}

bool countTreeInsert(CountTree* tree, const CountValue& value) {
  if (tree->kind == CountKind::kInt64) return append(tree->ints, value.i);
  return append(tree->doubles, value.d);
}

void countTreeWalk(CountTree* tree, CountVisit visit, void* state) {
  if (tree->kind == CountKind::kInt64) {
    walkChunks(tree->ints, visit, state);
  } else {
    walkChunks(tree->doubles, visit, state);
  }
}

void countTreeFree(CountTree* tree) { delete tree; }
