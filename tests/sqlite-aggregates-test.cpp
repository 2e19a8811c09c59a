/*
 * Checks the SQL aggregates variance, stdev, mode, median, the quartiles and quantile through real
 * queries, and the counting tree directly. Small cases are tables of call, rows and expected cell
 * that runCases turns into queries, evaluates and compares by type and value. Large random columns
 * have no written answers, so Reference works them out from a sorted copy of the inserted values.
 * Further tests cover grouping, statements that end early, the tree's insert, walk and free calls,
 * and the argument count assertions of the step callbacks.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "sqlite-count-tree.h"
#include "sqlite-eval-helper.h"
#include "sqlite-functions-internal.h"

namespace {

const int64_t kInt64Max = std::numeric_limits<int64_t>::max();
const int64_t kInt64Min = std::numeric_limits<int64_t>::min();
const double kInf = std::numeric_limits<double>::infinity();

// The fixture opens a new in-memory connection per test, so several tests can create a table named
// t without meeting each other's.
class SqlAggregatesTest : public SqliteFunctionsFixture {};

// An aggregate call over column1 (and column2) of the given rows: rows are
// separated by blanks, the columns of a row by commas ("1,0.5 2,NULL").
// No rows at all is written "".
struct Case {
  const char* call;
  const char* rows;
  Expected expected;
};

// Turns a case into one query: "1,0.5 2,NULL" becomes VALUES (1,0.5), (2,NULL), whose columns
// SQLite names column1 and column2. Rows are split at whitespace, so a literal in a case must not
// contain a blank.
std::string queryOf(const Case& c) {
  std::string from;
  std::istringstream rows(c.rows);
  std::string row;
  while (rows >> row) from += (from.empty() ? "VALUES (" : ", (") + row + ")";
  // VALUES needs at least one row, so an empty group comes from a SELECT that filters out its only
  // row. Both column names must still exist for the call to compile, and the aggregate still
  // answers with one row.
  if (from.empty()) from = "SELECT NULL AS column1, NULL AS column2 WHERE 0";
  return std::string("SELECT ") + c.call + " FROM (" + from + ")";
}

void runCases(sqlite3* db, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // Puts the query into the failure message, since the cases of a table share the same source
    // line.
    SCOPED_TRACE(queryOf(c));
    expectOutcome(c.expected, evalSql(db, queryOf(c)));
  }
}

TEST_F(SqlAggregatesTest, VarianceAndStdev) {
  // The divisor is n - 1: for 1 2 3 4 the mean is 2.5 and the squared distances add up to 5,
  // giving 5/3. Groups with fewer than two counted values give 0.0, not NULL. 'abc' 2 is taken as
  // 0 and 2, with mean 1 and variance 2/1.
  runCases(db_, {
      {"variance(column1)", "", Real(0.0)},
      {"stdev(column1)", "", Real(0.0)},
      {"variance(column1)", "NULL NULL", Real(0.0)},
      {"stdev(column1)", "5", Real(0.0)},
      {"variance(column1)", "1 2 3 4", Real(5.0 / 3)},
      {"variance(column1)", "1 NULL 2 3 NULL 4", Real(5.0 / 3)},
      {"variance(column1)", "1.5 2.5", Real(0.5)},
      {"stdev(column1)", "2 4 4 4 5 5 7 9", Real(std::sqrt(32.0 / 7))},
      // Texts count by their numeric value, others as 0.0.
      {"variance(column1)", "'1' '3'", Real(2.0)},
      {"variance(column1)", "'abc' 2", Real(2.0)},
      // One pass around the running mean keeps large offsets exact.
      {"variance(column1)", "1000000001 1000000002 1000000003", Real(1.0)},
      // Finite values whose difference overflows: an infinite spread, never
      // a negative one.
      {"variance(column1)", "1e308 -1e308", Real(kInf)},
      {"stdev(column1)", "-1.5e308 1.5e308 0", Real(kInf)},
  });
}

TEST_F(SqlAggregatesTest, Mode) {
  // A value wins only if no other value occurs as often, so 1 1 2 2 gives NULL, and so does 1 2 3.
  // In a group of integer kind later reals are cut to integers before counting: 1 2.7 2.2 counts
  // as 1 2 2. Numeric text such as '3' starts an integer group, while 'abc' starts a real one.
  // 8589934592 is 2 to the 33rd and shows that values are not narrowed to 32 bits.
  runCases(db_, {
      {"mode(column1)", "1 2 2 3", Int(2)},
      {"mode(column1)", "1 1 2 2", Null()},
      {"mode(column1)", "1 2 3", Null()},
      {"mode(column1)", "7", Int(7)},
      {"mode(column1)", "", Null()},
      {"mode(column1)", "NULL NULL", Null()},
      {"mode(column1)", "NULL 3 NULL", Int(3)},
      {"mode(column1)", "1 1 2 2 3 3 3", Int(3)},
      {"mode(column1)", "1 1 1 2 2 3 3", Int(1)},
      {"mode(column1)", "1.5 1.5 2", Real(1.5)},
      // The first non-NULL value fixes the kind of the whole group.
      {"mode(column1)", "1 2.7 2.2", Int(2)},
      {"mode(column1)", "NULL 1 2.7 2.2", Int(2)},
      {"mode(column1)", "2.5 2 2 3", Real(2.0)},
      {"mode(column1)", "'3' '3' 4", Int(3)},
      {"mode(column1)", "'abc' 0 'x' 1", Real(0.0)},
      {"mode(column1)", "-0.0 0.0 1.0", Real(0.0)},
      {"mode(column1)", "8589934592 8589934592 1", Int(8589934592)},
      {"mode(column1)",
       "9223372036854775807 -9223372036854775808 9223372036854775807",
       Int(kInt64Max)},
  });
}

TEST_F(SqlAggregatesTest, MedianAndQuartiles) {
  // The position is n times the fraction. A whole position lies between two ranks and averages
  // both neighbours as a real: 1 2 3 4 has lower quartile position 1, so (1 + 2) / 2 = 1.5. Equal
  // neighbours, as in 1 1 1 2, count as one value and keep the integer type. The largest and
  // smallest integers must average to -0.5; converting each to double first would round the larger
  // one up and give 0.
  runCases(db_, {
      {"median(column1)", "1 2 3", Int(2)},
      {"median(column1)", "3 1 2", Int(2)},
      {"median(column1)", "1 2 3 4", Real(2.5)},
      {"median(column1)", "1 1 1 2", Int(1)},
      {"median(column1)", "1 1 2 2", Real(1.5)},
      {"median(column1)", "2.0 4.0", Real(3.0)},
      {"median(column1)", "2.5", Real(2.5)},
      {"median(column1)", "", Null()},
      {"median(column1)", "NULL", Null()},
      {"median(column1)", "NULL 4 NULL 2", Real(3.0)},
      {"median(column1)", "8589934592", Int(8589934592)},
      {"median(column1)", "1 2.7 2.2", Int(2)},
      // Averaging two large integers must not wrap around.
      {"median(column1)", "9223372036854775807 9223372036854775805",
       Real(9223372036854775806.0)},
      {"median(column1)", "-9223372036854775808 -9223372036854775806",
       Real(-9223372036854775807.0)},
      {"median(column1)", "9223372036854775807 -9223372036854775808", Real(-0.5)},
      // Nor may two large reals overflow to infinity.
      {"median(column1)", "1e308 1.6e308", Real(1.3e308)},
      {"median(column1)", "-1e308 -1.6e308", Real(-1.3e308)},
      {"lower_quartile(column1)", "1 2 3 4", Real(1.5)},
      {"upper_quartile(column1)", "1 2 3 4", Real(3.5)},
      {"lower_quartile(column1)", "5", Int(5)},
      {"upper_quartile(column1)", "5", Int(5)},
      {"lower_quartile(column1)", "1 2 3", Int(1)},
      {"upper_quartile(column1)", "1 2 3", Int(3)},
      {"lower_quartile(column1)", "8 7 6 5 4 3 2 1", Real(2.5)},
      {"upper_quartile(column1)", "8 7 6 5 4 3 2 1", Real(6.5)},
      {"upper_quartile(column1)", "1.0 2 3 4", Real(3.5)},
      {"lower_quartile(column1)", "", Null()},
  });
}

TEST_F(SqlAggregatesTest, Quantile) {
  // Fractions 0 and 1 are the ends of the range and give the smallest and largest value; anything
  // outside gives NULL. With 0.9 over three values the position is 2.7, inside the third value's
  // span, so no averaging happens. In the first two-column case the rows 5, 3 and 4 count and the
  // fraction is the 0 beside 5, hence 3.
  runCases(db_, {
      {"quantile(column1, 0.0)", "3 1 2", Int(1)},
      {"quantile(column1, 1.0)", "3 1 2", Int(3)},
      {"quantile(column1, 0)", "3 1 2", Int(1)},
      {"quantile(column1, 1)", "3 1 2", Int(3)},
      {"quantile(column1, 0.5)", "1 2 3 4", Real(2.5)},
      {"quantile(column1, 0.5)", "1 2 3", Int(2)},
      {"quantile(column1, 0.25)", "8 7 6 5 4 3 2 1", Real(2.5)},
      {"quantile(column1, '0.75')", "8 7 6 5 4 3 2 1", Real(6.5)},
      {"quantile(column1, 0.9)", "1.5 2.5 3.5", Real(3.5)},
      {"quantile(column1, 1.5)", "1 2 3", Null()},
      {"quantile(column1, -0.1)", "1 2 3", Null()},
      {"quantile(column1, NULL)", "1 2 3", Null()},
      {"quantile(column1, 0.5)", "", Null()},
      // Rows with a NULL value or fraction are skipped; the first counted
      // row's fraction holds for the whole group.
      {"quantile(column1, column2)", "NULL,0.9 1,NULL 5,0 3,1 4,1", Int(3)},
      {"quantile(column1, column2)", "2,1 1,0 3,0", Int(3)},
  });
}

TEST_F(SqlAggregatesTest, EachGroupHasItsOwnState) {
  // The groups' rows are inserted interleaved, and group 3 has nothing but a NULL.
  exec("CREATE TABLE t(g, x);"
       "INSERT INTO t VALUES (1, 5), (2, 1.5), (1, 7), (3, NULL), (2, 2.5),"
       " (1, 7), (2, 2.5)");
  // Group 1 holds 5 7 7, and its fraction 1 / 4.0 gives position 0.75, which falls on 5. Its
  // squared distances from 19/3 add up to 8/3, halved to 1.333. Group 3 gives NULL for the order
  // statistics but 0.0 for the variance.
  std::vector<std::vector<std::string>> expected = {
      {"1", "7", "7", "5", "1.33333333333333"},
      {"2", "2.5", "2.5", "2.5", "0.333333333333333"},
      {"3", "NULL", "NULL", "NULL", "0.0"},
  };
  EXPECT_EQ(expected, textRows(db_,
                               "SELECT g, mode(x), median(x), quantile(x, g / 4.0),"
                               " variance(x) FROM t GROUP BY g ORDER BY g"));
}

// Large sorted and reverse-sorted columns: many distinct values that span
// many storage chunks, and a value whose two occurrences lie far apart.
TEST_F(SqlAggregatesTest, LongSortedColumns) {
  exec("CREATE TABLE c(x INTEGER);"
       "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n"
       " WHERE x < 300000) INSERT INTO c SELECT x FROM n");
  // The column holds 1 to 300000 once each, so position p falls between the values p and p + 1:
  // the fraction 0.1 gives position 30000 and the answer 30000.5. The last two mode queries repeat
  // one value, once ahead of the column and once behind it; a count split between the two places
  // would leave a tie and give NULL.
  const struct {
    std::string sql;
    Expected expected;
  } cases[] = {
      {"SELECT median(x) FROM c", Real(150000.5)},
      {"SELECT median(x) FROM (SELECT x FROM c ORDER BY x DESC)",
       Real(150000.5)},
      {"SELECT lower_quartile(x) FROM c", Real(75000.5)},
      {"SELECT upper_quartile(x) FROM c", Real(225000.5)},
      {"SELECT quantile(x, 0.1) FROM c", Real(30000.5)},
      {"SELECT quantile(x * 1.0, 1) FROM c", Real(300000.0)},
      {"SELECT mode(x) FROM c", Null()},
      {"SELECT mode(x) FROM (SELECT 123456 AS x UNION ALL SELECT x FROM c)",
       Int(123456)},
      {"SELECT mode(x) FROM (SELECT x FROM c UNION ALL SELECT 3)", Int(3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    expectOutcome(c.expected, evalSql(db_, c.sql));
  }
}

// What the aggregates must give over a list of values, worked out from the
// sorted list directly: the values whose span of ranks holds the position.
struct Reference {
  // Must be in ascending order before orderStatistic is called; mode does not depend on the order.
  std::vector<int64_t> sorted;

  // The value at index i covers the positions from i to i + 1. A position inside a span picks that
  // value, one on a border picks both neighbours: for 1 2 3 4, position 2 picks 3 and 2 and gives
  // 2.5.
  Expected orderStatistic(double position) const {
    double n = static_cast<double>(sorted.size());
    // This also ensures a pick below: k reaches the size only when the position equals n, and then
    // the last value is taken.
    if (sorted.empty() || position < 0 || position > n) return Null();
    size_t k = static_cast<size_t>(position);
    std::vector<int64_t> picks;
    if (k < sorted.size()) picks.push_back(sorted[k]);
    // The lower neighbour joins only at a whole position, and only if it differs. Equal neighbours
    // must stay a single pick, or the result would turn from integer to real.
    if (position == static_cast<double>(k) && k >= 1 &&
        (k == sorted.size() || sorted[k - 1] != sorted[k])) {
      picks.push_back(sorted[k - 1]);
    }
    if (picks.size() == 1) return Int(picks[0]);
    // The conversion to double is exact here because the shapes below stay within 1e12, far under
    // 2 to the 53rd.
    return Real((static_cast<double>(picks[0]) + static_cast<double>(picks[1])) / 2);
  }

  // Counts how many values share the highest count, starting again at one when a higher count
  // appears. Both 1 1 2 2, with two ties, and an empty list, with none, end in NULL.
  Expected mode() const {
    std::map<int64_t, int64_t> counts;
    for (int64_t v : sorted) ++counts[v];
    int64_t best = 0, value = 0, ties = 0;
    for (const auto& entry : counts) {
      if (entry.second > best) {
        best = entry.second;
        value = entry.first;
        ties = 1;
      } else if (entry.second == best) {
        ++ties;
      }
    }
    return ties == 1 ? Int(value) : Null();
  }
};

// Random integer columns of several shapes against the reference.
TEST_F(SqlAggregatesTest, RandomColumnsAgreeWithTheSortedList) {
  // A fixed seed makes a failing run repeatable with the same standard library.
  std::mt19937_64 random(20240611);
  // The sizes give both kinds of position: half of 150001 is 75000.5, inside a span, while half of
  // 150000 is a border between two.
  const struct {
    const char* shape;
    size_t n;
    int64_t low, high;
  } shapes[] = {
      {"few distinct", 150001, -3, 5},
      {"some repeats", 150000, 0, 40000},
      {"wide", 140003, -1000000000000, 1000000000000},
      {"small", 37, 0, 9},
  };
  exec("CREATE TABLE t(x INTEGER)");
  for (const auto& shape : shapes) {
    SCOPED_TRACE(shape.shape);
    exec("DELETE FROM t");
    std::uniform_int_distribution<int64_t> pick(shape.low, shape.high);
    Reference ref;
    exec("BEGIN");
    sqlite3_stmt* insert = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_prepare_v2(db_, "INSERT INTO t VALUES (?)", -1,
                                            &insert, nullptr));
    // The table receives the values in random order; only the reference's copy is sorted, after
    // the loop.
    for (size_t i = 0; i < shape.n; ++i) {
      int64_t v = pick(random);
      ref.sorted.push_back(v);
      sqlite3_bind_int64(insert, 1, v);
      sqlite3_step(insert);
      // A statement that has been stepped must be reset before it accepts a new binding in the
      // next round.
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    exec("COMMIT");
    std::sort(ref.sorted.begin(), ref.sorted.end());

    double n = static_cast<double>(shape.n);
    expectOutcome(ref.orderStatistic(n * 0.5), evalSql(db_, "SELECT median(x) FROM t"));
    expectOutcome(ref.orderStatistic(n * 0.25),
                  evalSql(db_, "SELECT lower_quartile(x) FROM t"));
    expectOutcome(ref.orderStatistic(static_cast<double>(3 * shape.n) * 0.25),
                  evalSql(db_, "SELECT upper_quartile(x) FROM t"));
    // std::to_string writes six decimals, enough for these fractions to read back as the same
    // double. A fraction with more digits would make the query and the reference use different
    // positions.
    for (double q : {0.0, 0.01, 0.3, 0.999, 1.0}) {
      SCOPED_TRACE(q);
      expectOutcome(ref.orderStatistic(n * q),
                    evalSql(db_, "SELECT quantile(x, " + std::to_string(q) + ") FROM t"));
    }
    expectOutcome(ref.mode(), evalSql(db_, "SELECT mode(x) FROM t"));
  }
}

// A statement ended early, by its caller or by an error in another
// function, still releases every group's values (checked by the leak
// detector of the sanitizer build).
TEST_F(SqlAggregatesTest, StatementsEndedEarlyReleaseTheirGroups) {
  exec("CREATE TABLE t(g, x);"
       "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c"
       " WHERE i < 5000) INSERT INTO t SELECT i % 7, i FROM c");
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(SQLITE_OK,
            sqlite3_prepare_v2(db_,
                               "SELECT g, median(x), mode(x), quantile(x, 0.3) FROM t"
                               " GROUP BY g",
                               -1, &stmt, nullptr));
  // One group's row is read and the statement is then finalized with the other groups unread.
  ASSERT_EQ(SQLITE_ROW, sqlite3_step(stmt));
  sqlite3_finalize(stmt);

  // From x = 4001 on the argument of sqrt is negative and the call fails, by which time median has
  // already gathered thousands of values.
  Outcome failed =
      evalSql(db_, "SELECT median(x), sum(sqrt(4000 - x)) FROM t");
  EXPECT_EQ(std::strerror(EDOM), failed.error);
}

TEST(CountTreeTest, VisitsDistinctValuesInOrderAcrossChunks) {
  CountTree* tree = countTreeInit(CountKind::kDouble);
  ASSERT_NE(nullptr, tree);
  // Descending runs interleaved with a constant, over many chunks.
  std::map<double, int64_t> expected;
  for (int i = 0; i < 200000; ++i) {
    // Even steps give 100000 down to 1, odd steps give 0.5. The two zeros below replace 99500 and
    // one of the 0.5s, so the walk must report 0.0 twice, 0.5 99999 times and the remaining whole
    // numbers once each.
    double v = (i % 2) ? 0.5 : static_cast<double>(100000 - i / 2);
    if (i == 1000) v = -0.0;
    if (i == 150001) v = 0.0;
    ASSERT_TRUE(countTreeInsert(tree, CountValue{0, v}));
    // Both signs of zero go under one key, as the tree must count them together.
    ++expected[v == 0 ? 0.0 : v];
  }
  struct Seen {
    std::vector<std::pair<double, int64_t>> values;
  } seen;
  // The visitor captures nothing, so its results travel through the state pointer. Returning true
  // asks for the next value.
  countTreeWalk(
      tree,
      [](const CountValue& value, int64_t count, void* state) {
        static_cast<Seen*>(state)->values.emplace_back(value.d, count);
        return true;
      },
      &seen);
  countTreeFree(tree);
  std::vector<std::pair<double, int64_t>> want(expected.begin(), expected.end());
  EXPECT_EQ(want, seen.values);
}

TEST(CountTreeTest, WalkEndsWhenTheVisitSaysSo) {
  CountTree* tree = countTreeInit(CountKind::kInt64);
  ASSERT_NE(nullptr, tree);
  // The extremes are included because ordering by subtraction would overflow between them.
  for (int64_t v : {kInt64Max, int64_t{3}, kInt64Min, int64_t{3}, int64_t{-1}}) {
    ASSERT_TRUE(countTreeInsert(tree, CountValue{v, 0}));
  }
  std::vector<std::pair<int64_t, int64_t>> seen;
  countTreeWalk(
      tree,
      [](const CountValue& value, int64_t count, void* state) {
        auto* s = static_cast<std::vector<std::pair<int64_t, int64_t>>*>(state);
        s->emplace_back(value.i, count);
        // False at the third value ends the walk, so the largest integer must not show up in the
        // result.
        return s->size() < 3;
      },
      &seen);
  countTreeFree(tree);
  std::vector<std::pair<int64_t, int64_t>> want = {{kInt64Min, 1}, {-1, 1}, {3, 2}};
  EXPECT_EQ(want, seen);
}

// Null contexts and arguments are enough because the assertion must stop the callback before it
// uses them. The patterns are regular expressions, hence the escaped brackets and stars.
// modeStepArg takes a second argument, so for it a count of one is the wrong one.
TEST(SqlAggregatesDeathTest, StepsAssertTheirArgumentCount) {
  EXPECT_DEATH(varianceStep(nullptr, 2, nullptr),
               "src/sqlite-functions:[0-9]+ void varianceStep\\(sqlite3_context\\*, "
               "int, sqlite3_value\\*\\*\\): Assertion 'argc==1' failed!");
  EXPECT_DEATH(modeStep(nullptr, 0, nullptr),
               "src/sqlite-functions:[0-9]+ void modeStep\\(sqlite3_context\\*, "
               "int, sqlite3_value\\*\\*\\): Assertion 'argc==1' failed!");
  EXPECT_DEATH(modeStepArg(nullptr, 1, nullptr),
               "src/sqlite-functions:[0-9]+ void modeStepArg\\(sqlite3_context\\*, "
               "int, sqlite3_value\\*\\*\\): Assertion 'argc==2' failed!");
}

}  // namespace
