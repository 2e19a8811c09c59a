// The ordered multiset behind the frequency aggregates (mode, median,
// quartiles, quantile): it collects the values of one group and visits the
// distinct values in ascending order, each with how often it occurred.
//
// Values are appended to chunks, 8 bytes each, and ordered only once, when
// the tree is walked: far smaller than a node per distinct value, and sorted
// or reverse-sorted input costs no more than random input.  No operation
// recurses in proportion to the data.
//
// A tree is walked at most once; the walk reorders the stored values, and
// countTreeFree is the only call allowed after it.
#ifndef DOCWEAVE_SQLITE_COUNT_TREE_H_
#define DOCWEAVE_SQLITE_COUNT_TREE_H_

#include <cstdint>

// Every value of a tree is of one kind, fixed when the tree is made.
enum class CountKind { kInt64, kDouble };

// One value; only the member of the tree's kind is meaningful.  Doubles
// compare as numbers, so -0.0 and 0.0 are the same value.
struct CountValue {
  int64_t i;
  double d;
};

// Called for each distinct value in ascending order; returns false to end
// the walk early.
using CountVisit = bool (*)(const CountValue& value, int64_t count,
                            void* state);

struct CountTree;

// A new, empty tree, or null when memory runs out.
CountTree* countTreeInit(CountKind kind);

// Adds one occurrence of `value`; false when memory runs out (the tree then
// stays valid and holds the values added before).
bool countTreeInsert(CountTree* tree, const CountValue& value);

// Visits the distinct values in ascending order.  Throws std::bad_alloc
// when memory runs out.
void countTreeWalk(CountTree* tree, CountVisit visit, void* state);

// Frees the tree and all it holds; null is allowed.
void countTreeFree(CountTree* tree);

#endif  // DOCWEAVE_SQLITE_COUNT_TREE_H_
