/*
 * Checks the numeric SQL functions by running expressions on the fixture's connection and
 * comparing both the type and the value of what comes back. Most tests are tables of cases: each
 * expression is turned into a SELECT, evaluated, and matched against an expected integer, real,
 * NULL or errno. One test instead reads SQLite's own function list and compares the registered
 * names and argument counts with two expected sets. The last tests bypass SQL and call the C++
 * functions directly, to reach argument counts and an assertion helper that expressions cannot
 * exercise.
 */
#include "sqlite-functions.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <utility>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "sqlite-eval-helper.h"
#include "sqlite-functions-internal.h"

namespace {

const double kPi = 3.141592653589793;
const double kInf = std::numeric_limits<double>::infinity();
const int64_t kInt64Max = std::numeric_limits<int64_t>::max();
// Used in place of a literal because C++ reads -9223372036854775808 as a minus sign applied to a
// number too large for int64_t.
const int64_t kInt64Min = std::numeric_limits<int64_t>::min();

class SqlFunctionsTest : public SqliteFunctionsFixture {
 protected:
  // The text is appended to SELECT unchanged, so a case may carry its own FROM clause, as the
  // two-row sqrt(x) case does.
  Outcome eval(const std::string& expression) {
    return evalSql(db_, "SELECT " + expression);
  }
};

// One expression and what it gives.
struct Case {
  const char* expression;
  Expected expected;
};

void expectCase(const Case& c, const Outcome& got) {
  // Cases run in a loop and share one call site, so the trace is what tells which expression
  // failed.
  SCOPED_TRACE(c.expression);
  expectOutcome(c.expected, got);
}

TEST_F(SqlFunctionsTest, IntegerAndRealPathsKeepTheirTypes) {
  // Int and Real rows are not interchangeable: square(3) must stay an integer while square('3')
  // goes through the real path and gives 9.0. In the wrapping case, 3037000500 squared is
  // 9223372037000250000, which is above the int64 maximum; subtracting 2^64 leaves
  // -9223372036709301616.
  const Case cases[] = {
      {"pi()", Real(kPi)},
      {"sign(-7)", Int(-1)}, {"sign(0)", Int(0)}, {"sign(9223372036854775807)", Int(1)},
      {"sign(2.5)", Real(1.0)}, {"sign(-0.1)", Real(-1.0)}, {"sign(0.0)", Real(0.0)},
      {"sign('abc')", Real(0.0)}, {"sign('-3')", Real(-1.0)}, {"sign(NULL)", Null()},
      {"square(3)", Int(9)}, {"square(-3)", Int(9)}, {"square(1.5)", Real(2.25)},
      {"square('3')", Real(9.0)}, {"square(NULL)", Null()},
      // The integer square wraps modulo 2^64.
      {"square(4294967296)", Int(0)},
      {"square(3037000500)", Int(-9223372036709301616)},
      {"square(-9223372036854775808)", Int(0)},
      // ceil and floor always give an INTEGER, replacing SQLite's own
      // functions of the same names, which give a REAL.
      {"ceil(2.1)", Int(3)}, {"floor(-2.1)", Int(-3)}, {"ceil(-0.5)", Int(0)},
      {"ceil(5)", Int(5)}, {"floor(5)", Int(5)}, {"floor('2.7')", Int(2)},
      {"ceil('abc')", Int(0)}, {"floor(9223372036854775807)", Int(kInt64Max)},
      {"ceil(NULL)", Null()}, {"floor(NULL)", Null()},
      // Beyond the 64-bit range they saturate.
      {"ceil(9.3e18)", Int(kInt64Max)}, {"floor(-9.3e18)", Int(kInt64Min)},
      {"ceil(1e999)", Int(kInt64Max)}, {"floor(-1e999)", Int(kInt64Min)},
      {"floor(9223372036854775807.0)", Int(kInt64Max)},
      {"floor(-9223372036854775808.0)", Int(kInt64Min)},
  };
  for (const Case& c : cases) expectCase(c, eval(c.expression));
}

TEST_F(SqlFunctionsTest, RealFunctions) {
  // Two-argument log takes the base first: log(2, 8) is 3, where the swapped order would give one
  // third. log(1, 8) is ln 8 divided by ln 1, which is zero, hence the infinity.
  const Case cases[] = {
      {"sqrt(4)", Real(2.0)}, {"sqrt('16')", Real(4.0)},
      {"exp(0)", Real(1.0)}, {"exp(1)", Real(std::exp(1.0))},
      {"log(8)", Real(std::log(8.0))}, {"ln(8)", Real(std::log(8.0))},
      {"log10(1000)", Real(3.0)}, {"log(2, 8)", Real(3.0)}, {"log(10, 0.01)", Real(-2.0)},
      {"power(2, 10)", Real(1024.0)}, {"power(2.5, 2)", Real(6.25)},
      {"power(4, 0.5)", Real(2.0)},
      {"atan2(1, 0)", Real(kPi / 2)}, {"atn2(1, 0)", Real(kPi / 2)},
      {"atan2(0, -1)", Real(kPi)}, {"atan2(0, 0)", Real(0.0)},
      {"degrees(pi())", Real(180.0)}, {"radians(180)", Real(kPi)},
      {"degrees(1)", Real(180 / kPi)},
      {"cos(0)", Real(1.0)}, {"sin(0)", Real(0.0)}, {"tan(1)", Real(std::tan(1.0))},
      {"acos(1)", Real(0.0)}, {"asin(1)", Real(kPi / 2)}, {"atan(1)", Real(kPi / 4)},
      {"acosh(1)", Real(0.0)}, {"asinh(0)", Real(0.0)}, {"atanh(0.5)", Real(std::atanh(0.5))},
      {"cosh(0)", Real(1.0)}, {"sinh(1)", Real(std::sinh(1.0))}, {"tanh(1)", Real(std::tanh(1.0))},
      {"cot(1)", Real(1.0 / std::tan(1.0))}, {"coth(1)", Real(1.0 / std::tanh(1.0))},
      // The reciprocal comes after the error test: infinite, not an error.
      {"cot(0)", Real(kInf)}, {"coth(0)", Real(kInf)},
      // log to base 1 divides by zero without a math error.
      {"log(1, 8)", Real(kInf)},
  };
  for (const Case& c : cases) expectCase(c, eval(c.expression));
}

TEST_F(SqlFunctionsTest, MathErrorsFailWithTheRuntimeText) {
  // EDOM marks an argument outside the function's domain, such as log(-1); ERANGE marks a pole,
  // such as ln(0), or an overflow, such as exp(1000). For two-argument log, a negative value in
  // either position must fail.
  const Case cases[] = {
      {"sqrt(-1)", Error(EDOM)}, {"acos(2)", Error(EDOM)}, {"asin(-1.5)", Error(EDOM)},
      {"acosh(0.5)", Error(EDOM)}, {"log(-1)", Error(EDOM)}, {"ln(0)", Error(ERANGE)},
      {"log10(0)", Error(ERANGE)}, {"atanh(1)", Error(ERANGE)},
      {"exp(1000)", Error(ERANGE)}, {"cosh(1000)", Error(ERANGE)},
      {"sinh(1000)", Error(ERANGE)}, {"power(10, 400)", Error(ERANGE)},
      {"power(-8, 0.5)", Error(EDOM)}, {"power(0, -1)", Error(ERANGE)},
      {"log(2, -8)", Error(EDOM)}, {"log(-2, 8)", Error(EDOM)},
      // The compiler takes cos, sin and tan to leave errno alone; the
      // runtime's set it, and the optimised build must still see that.
      {"cos(1e999)", Error(EDOM)}, {"sin(1e999)", Error(EDOM)},
      {"tan(-1e999)", Error(EDOM)},
      {"cot(1e999)", Error(EDOM)},
      // An error in a later row fails the whole statement.
      {"sqrt(x) FROM (SELECT 4 AS x UNION ALL SELECT -4)", Error(EDOM)},
  };
  for (const Case& c : cases) expectCase(c, eval(c.expression));
}

TEST_F(SqlFunctionsTest, AnyNullArgumentGivesNull) {
  // Covers log and power with the NULL in each position. The NULL cases of sign, square, ceil and
  // floor are in the integer and real test.
  const char* expressions[] = {
      "acos(NULL)", "asin(NULL)", "atan(NULL)", "acosh(NULL)", "asinh(NULL)",
      "atanh(NULL)", "degrees(NULL)", "radians(NULL)", "cos(NULL)", "sin(NULL)",
      "tan(NULL)", "cot(NULL)", "cosh(NULL)", "sinh(NULL)", "tanh(NULL)",
      "coth(NULL)", "exp(NULL)", "log(NULL)", "ln(NULL)", "log10(NULL)",
      "sqrt(NULL)", "log(NULL, 8)", "log(2, NULL)", "power(NULL, 2)",
      "power(2, NULL)", "atan2(NULL, 1)", "atn2(1, NULL)",
  };
  for (const char* e : expressions) expectCase({e, Null()}, eval(e));
}

TEST_F(SqlFunctionsTest, ErrnoFromAnEarlierCallDoesNotLeak) {
  // Plants a stale error just before a valid call. A function that tested errno without clearing
  // it first would fail sqrt(9) with a domain error.
  errno = EDOM;
  expectCase({"sqrt(9)", Real(3.0)}, eval("sqrt(9)"));
  expectCase({"power(3, 2)", Real(9.0)}, eval("power(3, 2)"));
}

// The functions of the connection that SQLite does not count as built in.
void listAddedFunctions(sqlite3* db, std::set<std::pair<std::string, int>>* scalars,
                        std::set<std::pair<std::string, int>>* aggregates) {
  // Rows come back as text in SELECT order: name, argument count, type, encoding. The count is
  // therefore parsed with std::stoi before it is stored.
  for (const std::vector<std::string>& row :
       textRows(db, "SELECT name, narg, type, enc FROM pragma_function_list"
                    " WHERE builtin = 0")) {
    EXPECT_EQ("utf8", row[3]) << row[0];
    (row[2] == "a" ? aggregates : scalars)->emplace(row[0], std::stoi(row[1]));
  }
}

// Every row of both registration tables is there, with its argument count,
// and each one replaces any function of SQLite's own of that name and count.
TEST_F(SqlFunctionsTest, RegistersEveryFunctionOfBothTables) {
  const std::set<std::pair<std::string, int>> scalars = {
      {"acos", 1}, {"asin", 1}, {"atan", 1}, {"atn2", 2}, {"atan2", 2},
      {"acosh", 1}, {"asinh", 1}, {"atanh", 1}, {"difference", 2},
      {"degrees", 1}, {"radians", 1}, {"cos", 1}, {"sin", 1}, {"tan", 1},
      {"cot", 1}, {"cosh", 1}, {"sinh", 1}, {"tanh", 1}, {"coth", 1},
      {"exp", 1}, {"log", 1}, {"log", 2}, {"ln", 1}, {"log10", 1},
      {"power", 2}, {"sign", 1}, {"sqrt", 1}, {"square", 1}, {"ceil", 1},
      {"floor", 1}, {"pi", 0}, {"replicate", 2}, {"charindex", 2},
      {"charindex", 3}, {"leftstr", 2}, {"rightstr", 2}, {"reverse", 1},
      {"proper", 1}, {"padl", 2}, {"padr", 2}, {"padc", 2}, {"strfilter", 2},
  };
  const std::set<std::pair<std::string, int>> aggregates = {
      {"stdev", 1}, {"variance", 1}, {"mode", 1}, {"median", 1},
      {"lower_quartile", 1}, {"upper_quartile", 1}, {"quantile", 2},
  };
  // A set silently drops a repeated entry, so the sizes catch a pair typed twice in the lists
  // above.
  ASSERT_EQ(42u, scalars.size());
  ASSERT_EQ(7u, aggregates.size());

  // Extensions compiled into SQLite (full-text search, ...) are listed as
  // not built in too; a connection without our functions shows which.
  sqlite3* plain = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open(":memory:", &plain));
  std::set<std::pair<std::string, int>> extensions;
  // One set serves for both kinds, since its entries are only used to be removed from both results
  // below.
  listAddedFunctions(plain, &extensions, &extensions);
  sqlite3_close(plain);

  std::set<std::pair<std::string, int>> gotScalars, gotAggregates;
  listAddedFunctions(db_, &gotScalars, &gotAggregates);
  // Erasing an absent pair does nothing. This relies on no extension sharing a name and argument
  // count with an expected function, as that pair would be removed too and the comparison would
  // fail.
  for (const auto& f : extensions) {
    gotScalars.erase(f);
    gotAggregates.erase(f);
  }
  // Set equality works both ways: a missing function fails the test, and so does an extra one
  // absent from the expected list.
  EXPECT_EQ(scalars, gotScalars);
  EXPECT_EQ(aggregates, gotAggregates);
}

using SqlFunctionsDeathTest = SqlFunctionsTest;

TEST_F(SqlFunctionsDeathTest, WrongArgumentCountAbortsWithTheAssertion) {
  // The functions are called directly because SQLite rejects a wrong count for a fixed-count
  // function while preparing the statement. Each row passes a count its assertion forbids:
  // signFunc gets 2 where argc==1 is required.
  expectArgumentCountDeaths({
      {signFunc, "signFunc", 2, "argc==1"},
      {sqrtFunc, "sqrtFunc", 0, "argc==1"},
      {cotFunc, "cotFunc", 2, "argc==1"},
      {ceilFunc, "ceilFunc", 2, "argc==1"},
      {powerFunc, "powerFunc", 1, "argc==2"},
      {logFunc2, "logFunc2", 1, "argc==2"},
      {atn2Func, "atn2Func", 3, "argc==2"},
  });
}

TEST(SqlFunctionAssertTest, HoldingConditionDoesNothing) {
  // There is nothing to compare: returning at all is the pass, since an abort would end the test
  // process.
  sqlFunctionAssert(true, "argc==1", "void f()", 1);
}

}  // namespace
