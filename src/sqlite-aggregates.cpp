// The statistics aggregates of the SQL function library: the one-pass
// sample variance and standard deviation, and the frequency aggregates
// (mode, median, quartiles, quantile) over a count tree of the group.
#include <cmath>
#include <cstdint>
#include <new>

#include "sqlite-count-tree.h"
#include "sqlite-functions-internal.h"

namespace {

struct VarianceState {
  double mean;
  double m2;  // sum of squared deviations from the mean
  int64_t count;
};

// Zero-filled by sqlite3_aggregate_context, which is the starting state.
struct FrequencyState {
  int64_t int_result;    // the mode's value in an integer group
  double double_result;  // the mode's value, or the sum of picks, if real
  int64_t count;         // non-NULL values stepped
  double position;       // the target rank of an order statistic
  int64_t running_count;
  int64_t picked_count;
  int64_t double_values;  // the group's kind: 0 integers, 1 reals
  CountTree* tree;        // null until the group's first non-NULL value
  int finished;
  // The sum of the picked integers, exact in 128 bits (kept as two words,
  // since the context block is only 8-byte aligned): two large integers
  // must not wrap into a wrong average.
  uint64_t int_sum_low;
  int64_t int_sum_high;
  // Half the sum of the picked reals, used only when the sum itself
  // overflows to infinity.
  double double_half_sum;
};

struct QuantileState {
  FrequencyState frequency;
  double quantile;  // the fraction, from the group's first counted row
};

__int128 intSum(const FrequencyState* s) {
  return static_cast<__int128>(
      (static_cast<unsigned __int128>(s->int_sum_high) << 64) |
      s->int_sum_low);
}

void addToIntSum(FrequencyState* s, int64_t v) {
  __int128 sum = intSum(s) + v;
  s->int_sum_low = static_cast<uint64_t>(sum);
  s->int_sum_high = static_cast<int64_t>(sum >> 64);
}

// How far the running mean moves towards x.  The difference of two large
// finite values of opposite sign can overflow to infinity; the mean then
// moves by halves, so that it stays finite and the sum of squares becomes
// +inf instead of -inf (a negative variance, and a NULL deviation).
double meanStep(double x, double mean, double delta, int64_t count) {
  double n = static_cast<double>(count);
  if (std::isinf(delta) && std::isfinite(x) && std::isfinite(mean)) {
    return (x / 2 - mean / 2) / n * 2;
  }
  return delta / n;
}

double varianceOf(sqlite3_context* context) {
  auto* s = static_cast<VarianceState*>(sqlite3_aggregate_context(context, 0));
  if (!s || s->count <= 1) return 0.0;
  return s->m2 / static_cast<double>(s->count - 1);
}

// Enters x into the group's tree; the first value fixes the group's kind.
// t is x's numeric type.
void collectValue(sqlite3_context* context, FrequencyState* s,
                  sqlite3_value* x, int t) {
  if (!s->tree) {
    s->double_values = t == SQLITE_INTEGER ? 0 : 1;
    s->tree = countTreeInit(s->double_values ? CountKind::kDouble
                                             : CountKind::kInt64);
    if (!s->tree) {
      sqlite3_result_error_nomem(context);
      return;
    }
  }
  s->count += 1;
  // By the group's kind, not the row's: a REAL in an integer group is
  // truncated, a text that is no number enters as 0.
  CountValue value{0, 0.0};
  if (s->double_values) {
    value.d = sqlite3_value_double(x);
  } else {
    value.i = sqlite3_value_int64(x);
  }
  if (!countTreeInsert(s->tree, value)) sqlite3_result_error_nomem(context);
}

bool modeVisit(const CountValue& value, int64_t count, void* state) {
  auto* s = static_cast<FrequencyState*>(state);
  if (count == s->running_count) {
    s->picked_count += 1;
  } else if (count > s->running_count) {
    if (s->double_values) {
      s->double_result = value.d;
    } else {
      s->int_result = value.i;
    }
    s->running_count = count;
    s->picked_count = 1;
  }
  return true;
}

void pick(FrequencyState* s, const CountValue& value) {
  s->picked_count += 1;
  if (s->double_values) {
    s->double_result += value.d;
    s->double_half_sum += value.d / 2;
  } else {
    addToIntSum(s, value.i);
  }
}

// Picks each value whose span of ranks [r, r + count] holds the position,
// ends included: at an exact boundary both neighbours are picked.
bool medianVisit(const CountValue& value, int64_t count, void* state) {
  auto* s = static_cast<FrequencyState*>(state);
  int64_t total = s->count;
  int64_t r = s->running_count;
  if (s->finished) return false;
  if (static_cast<double>(r + count) >= s->position) {
    if (static_cast<double>(total - r) >=
        static_cast<double>(total) - s->position) {
      pick(s, value);
    } else {
      s->finished = 1;
    }
  }
  s->running_count += count;
  return !s->finished;
}

// Walks and frees the group's tree; false (with the error set) when memory
// ran out during the walk.
bool walkAndFree(sqlite3_context* context, FrequencyState* s,
                 CountVisit visit) {
  bool ok = true;
  try {
    countTreeWalk(s->tree, visit, s);
  } catch (const std::bad_alloc&) {
    sqlite3_result_error_nomem(context);
    ok = false;
  }
  countTreeFree(s->tree);
  s->tree = nullptr;
  return ok;
}

double averageOfPicks(const FrequencyState* s) {
  double n = static_cast<double>(s->picked_count);
  if (!s->double_values) return static_cast<double>(intSum(s)) / n;
  if (std::isinf(s->double_result) && std::isfinite(s->double_half_sum)) {
    return s->double_half_sum / n * 2;
  }
  return s->double_result / n;
}

void orderStatisticResult(sqlite3_context* context, FrequencyState* s,
                          double position) {
  if (!s->tree) return;
  s->position = position;
  s->finished = 0;
  if (!walkAndFree(context, s, medianVisit)) return;
  if (s->picked_count == 0) {
    // The position lies outside the group (a fraction below 0 or above 1).
    sqlite3_result_null(context);
  } else if (!s->double_values && s->picked_count == 1) {
    sqlite3_result_int64(context, static_cast<int64_t>(intSum(s)));
  } else {
    sqlite3_result_double(context, averageOfPicks(s));
  }
}

FrequencyState* frequencyState(sqlite3_context* context) {
  return static_cast<FrequencyState*>(sqlite3_aggregate_context(context, 0));
}

}  // namespace

void varianceStep(sqlite3_context* context, int argc, sqlite3_value** argv) {
  sqlFunctionAssert(argc == 1, "argc==1", __PRETTY_FUNCTION__, __LINE__);
  auto* s = static_cast<VarianceState*>(
      sqlite3_aggregate_context(context, sizeof(VarianceState)));
  if (!s) return;
  if (sqlite3_value_numeric_type(argv[0]) == SQLITE_NULL) return;
  s->count += 1;
  double x = sqlite3_value_double(argv[0]);
  double delta = x - s->mean;
  s->mean += meanStep(x, s->mean, delta, s->count);
  s->m2 += delta * (x - s->mean);
}

void stdevResult(sqlite3_context* context) {
  sqlite3_result_double(context, std::sqrt(varianceOf(context)));
}

void varianceResult(sqlite3_context* context) {
  sqlite3_result_double(context, varianceOf(context));
}

void modeStep(sqlite3_context* context, int argc, sqlite3_value** argv) {
  sqlFunctionAssert(argc == 1, "argc==1", __PRETTY_FUNCTION__, __LINE__);
  int t = sqlite3_value_numeric_type(argv[0]);
  if (t == SQLITE_NULL) return;
  auto* s = static_cast<FrequencyState*>(
      sqlite3_aggregate_context(context, sizeof(FrequencyState)));
  if (!s) return;
  collectValue(context, s, argv[0], t);
}

void modeStepArg(sqlite3_context* context, int argc, sqlite3_value** argv) {
  sqlFunctionAssert(argc == 2, "argc==2", __PRETTY_FUNCTION__, __LINE__);
  int t = sqlite3_value_numeric_type(argv[0]);
  if (t == SQLITE_NULL || sqlite3_value_numeric_type(argv[1]) == SQLITE_NULL) {
    return;
  }
  auto* s = static_cast<QuantileState*>(
      sqlite3_aggregate_context(context, sizeof(QuantileState)));
  if (!s) return;
  if (!s->frequency.tree) s->quantile = sqlite3_value_double(argv[1]);
  collectValue(context, &s->frequency, argv[0], t);
}

void modeResult(sqlite3_context* context) {
  FrequencyState* s = frequencyState(context);
  if (!s || !s->tree) return;
  if (!walkAndFree(context, s, modeVisit)) return;
  // Several values sharing the highest frequency have no single mode.
  if (s->picked_count != 1) return;
  if (s->double_values) {
    sqlite3_result_double(context, s->double_result);
  } else {
    sqlite3_result_int64(context, s->int_result);
  }
}

void medianResult(sqlite3_context* context) {
  FrequencyState* s = frequencyState(context);
  if (s) orderStatisticResult(context, s, static_cast<double>(s->count) * 0.5);
}

void lowerQuartileResult(sqlite3_context* context) {
  FrequencyState* s = frequencyState(context);
  if (s) orderStatisticResult(context, s, static_cast<double>(s->count) * 0.25);
}

void upperQuartileResult(sqlite3_context* context) {
  FrequencyState* s = frequencyState(context);
  if (s) {
    orderStatisticResult(context, s, static_cast<double>(3 * s->count) * 0.25);
  }
}

void quantileResult(sqlite3_context* context) {
  auto* s = static_cast<QuantileState*>(sqlite3_aggregate_context(context, 0));
  if (s) {
    orderStatisticResult(context, &s->frequency,
                         static_cast<double>(s->frequency.count) * s->quantile);
  }
}
