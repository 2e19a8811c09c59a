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

#include "sqlite-functions-internal.h"

namespace {

const double kPi = 3.141592653589793;
const double kInf = std::numeric_limits<double>::infinity();
const int64_t kInt64Max = std::numeric_limits<int64_t>::max();
const int64_t kInt64Min = std::numeric_limits<int64_t>::min();

// What one SQL expression evaluated to: its type and value, or the error.
struct Outcome {
  int type = SQLITE_NULL;
  int64_t integer = 0;
  double real = 0;
  std::string error;  // non-empty when the statement failed
};

class SqlFunctionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SQLITE_OK, sqlite3_open(":memory:", &db_));
    EXPECT_EQ(0, registerSqlFunctions(db_));
  }
  void TearDown() override { sqlite3_close(db_); }

  // The first row's value; an error in any row fails the statement.
  Outcome eval(const std::string& expression) {
    Outcome outcome;
    std::string sql = "SELECT " + expression;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      outcome.error = "prepare: " + std::string(sqlite3_errmsg(db_));
      return outcome;
    }
    bool first = true;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      if (!first) continue;
      first = false;
      outcome.type = sqlite3_column_type(stmt, 0);
      outcome.integer = sqlite3_column_int64(stmt, 0);
      outcome.real = sqlite3_column_double(stmt, 0);
    }
    if (rc != SQLITE_DONE) outcome.error = sqlite3_errmsg(db_);
    sqlite3_finalize(stmt);
    return outcome;
  }

  sqlite3* db_ = nullptr;
};

// One expected outcome; built with the helpers below.
struct Case {
  const char* expression;
  int type;
  int64_t integer;
  double real;
  std::string error;
};

Case Int(const char* e, int64_t v) { return {e, SQLITE_INTEGER, v, 0, ""}; }
Case Real(const char* e, double v) { return {e, SQLITE_FLOAT, 0, v, ""}; }
Case Null(const char* e) { return {e, SQLITE_NULL, 0, 0, ""}; }
Case Error(const char* e, int errnum) {
  return {e, SQLITE_NULL, 0, 0, std::strerror(errnum)};
}

void expectCase(const Case& c, const Outcome& got) {
  SCOPED_TRACE(c.expression);
  EXPECT_EQ(c.error, got.error);
  if (!c.error.empty()) return;
  ASSERT_EQ(c.type, got.type);
  if (c.type == SQLITE_INTEGER) {
    EXPECT_EQ(c.integer, got.integer);
  } else if (c.type == SQLITE_FLOAT) {
    EXPECT_DOUBLE_EQ(c.real, got.real);
  }
}

TEST_F(SqlFunctionsTest, IntegerAndRealPathsKeepTheirTypes) {
  const Case cases[] = {
      Real("pi()", kPi),
      Int("sign(-7)", -1), Int("sign(0)", 0), Int("sign(9223372036854775807)", 1),
      Real("sign(2.5)", 1.0), Real("sign(-0.1)", -1.0), Real("sign(0.0)", 0.0),
      Real("sign('abc')", 0.0), Real("sign('-3')", -1.0), Null("sign(NULL)"),
      Int("square(3)", 9), Int("square(-3)", 9), Real("square(1.5)", 2.25),
      Real("square('3')", 9.0), Null("square(NULL)"),
      // The integer square wraps modulo 2^64.
      Int("square(4294967296)", 0),
      Int("square(3037000500)", -9223372036709301616),
      Int("square(-9223372036854775808)", 0),
      // ceil and floor always give an INTEGER, replacing SQLite's own
      // functions of the same names, which give a REAL.
      Int("ceil(2.1)", 3), Int("floor(-2.1)", -3), Int("ceil(-0.5)", 0),
      Int("ceil(5)", 5), Int("floor(5)", 5), Int("floor('2.7')", 2),
      Int("ceil('abc')", 0), Int("floor(9223372036854775807)", kInt64Max),
      Null("ceil(NULL)"), Null("floor(NULL)"),
      // Beyond the 64-bit range they saturate.
      Int("ceil(9.3e18)", kInt64Max), Int("floor(-9.3e18)", kInt64Min),
      Int("ceil(1e999)", kInt64Max), Int("floor(-1e999)", kInt64Min),
      Int("floor(9223372036854775807.0)", kInt64Max),
      Int("floor(-9223372036854775808.0)", kInt64Min),
  };
  for (const Case& c : cases) expectCase(c, eval(c.expression));
}

TEST_F(SqlFunctionsTest, RealFunctions) {
  const Case cases[] = {
      Real("sqrt(4)", 2.0), Real("sqrt('16')", 4.0),
      Real("exp(0)", 1.0), Real("exp(1)", std::exp(1.0)),
      Real("log(8)", std::log(8.0)), Real("ln(8)", std::log(8.0)),
      Real("log10(1000)", 3.0), Real("log(2, 8)", 3.0), Real("log(10, 0.01)", -2.0),
      Real("power(2, 10)", 1024.0), Real("power(2.5, 2)", 6.25),
      Real("power(4, 0.5)", 2.0),
      Real("atan2(1, 0)", kPi / 2), Real("atn2(1, 0)", kPi / 2),
      Real("atan2(0, -1)", kPi), Real("atan2(0, 0)", 0.0),
      Real("degrees(pi())", 180.0), Real("radians(180)", kPi),
      Real("degrees(1)", 180 / kPi),
      Real("cos(0)", 1.0), Real("sin(0)", 0.0), Real("tan(1)", std::tan(1.0)),
      Real("acos(1)", 0.0), Real("asin(1)", kPi / 2), Real("atan(1)", kPi / 4),
      Real("acosh(1)", 0.0), Real("asinh(0)", 0.0), Real("atanh(0.5)", std::atanh(0.5)),
      Real("cosh(0)", 1.0), Real("sinh(1)", std::sinh(1.0)), Real("tanh(1)", std::tanh(1.0)),
      Real("cot(1)", 1.0 / std::tan(1.0)), Real("coth(1)", 1.0 / std::tanh(1.0)),
      // The reciprocal comes after the error test: infinite, not an error.
      Real("cot(0)", kInf), Real("coth(0)", kInf),
      // log to base 1 divides by zero without a math error.
      Real("log(1, 8)", kInf),
  };
  for (const Case& c : cases) expectCase(c, eval(c.expression));
}

TEST_F(SqlFunctionsTest, MathErrorsFailWithTheRuntimeText) {
  const Case cases[] = {
      Error("sqrt(-1)", EDOM), Error("acos(2)", EDOM), Error("asin(-1.5)", EDOM),
      Error("acosh(0.5)", EDOM), Error("log(-1)", EDOM), Error("ln(0)", ERANGE),
      Error("log10(0)", ERANGE), Error("atanh(1)", ERANGE),
      Error("exp(1000)", ERANGE), Error("cosh(1000)", ERANGE),
      Error("sinh(1000)", ERANGE), Error("power(10, 400)", ERANGE),
      Error("power(-8, 0.5)", EDOM), Error("power(0, -1)", ERANGE),
      Error("log(2, -8)", EDOM), Error("log(-2, 8)", EDOM),
      Error("cos(1e999)", EDOM), Error("tan(-1e999)", EDOM),
      Error("cot(1e999)", EDOM),
      // An error in a later row fails the whole statement.
      Error("sqrt(x) FROM (SELECT 4 AS x UNION ALL SELECT -4)", EDOM),
  };
  for (const Case& c : cases) expectCase(c, eval(c.expression));
}

TEST_F(SqlFunctionsTest, AnyNullArgumentGivesNull) {
  const char* expressions[] = {
      "acos(NULL)", "asin(NULL)", "atan(NULL)", "acosh(NULL)", "asinh(NULL)",
      "atanh(NULL)", "degrees(NULL)", "radians(NULL)", "cos(NULL)", "sin(NULL)",
      "tan(NULL)", "cot(NULL)", "cosh(NULL)", "sinh(NULL)", "tanh(NULL)",
      "coth(NULL)", "exp(NULL)", "log(NULL)", "ln(NULL)", "log10(NULL)",
      "sqrt(NULL)", "log(NULL, 8)", "log(2, NULL)", "power(NULL, 2)",
      "power(2, NULL)", "atan2(NULL, 1)", "atn2(1, NULL)",
  };
  for (const char* e : expressions) expectCase(Null(e), eval(e));
}

TEST_F(SqlFunctionsTest, ErrnoFromAnEarlierCallDoesNotLeak) {
  errno = EDOM;
  expectCase(Real("sqrt(9)", 3.0), eval("sqrt(9)"));
  expectCase(Real("power(3, 2)", 9.0), eval("power(3, 2)"));
}

// The functions of the connection that SQLite does not count as built in.
void listAddedFunctions(sqlite3* db, std::set<std::pair<std::string, int>>* scalars,
                        std::set<std::pair<std::string, int>>* aggregates) {
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(SQLITE_OK,
            sqlite3_prepare_v2(db,
                               "SELECT name, narg, type, enc FROM "
                               "pragma_function_list WHERE builtin = 0",
                               -1, &stmt, nullptr));
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    std::pair<std::string, int> row(
        reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
        sqlite3_column_int(stmt, 1));
    std::string type = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2));
    std::string encoding = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3));
    EXPECT_EQ("utf8", encoding) << row.first;
    (type == "a" ? aggregates : scalars)->insert(row);
  }
  sqlite3_finalize(stmt);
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
  ASSERT_EQ(42u, scalars.size());
  ASSERT_EQ(7u, aggregates.size());

  // Extensions compiled into SQLite (full-text search, ...) are listed as
  // not built in too; a connection without our functions shows which.
  sqlite3* plain = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open(":memory:", &plain));
  std::set<std::pair<std::string, int>> extensions;
  listAddedFunctions(plain, &extensions, &extensions);
  sqlite3_close(plain);

  std::set<std::pair<std::string, int>> gotScalars, gotAggregates;
  listAddedFunctions(db_, &gotScalars, &gotAggregates);
  for (const auto& f : extensions) {
    gotScalars.erase(f);
    gotAggregates.erase(f);
  }
  EXPECT_EQ(scalars, gotScalars);
  EXPECT_EQ(aggregates, gotAggregates);
}

using SqlFunctionsDeathTest = SqlFunctionsTest;

TEST_F(SqlFunctionsDeathTest, WrongArgumentCountAbortsWithTheAssertion) {
  const char* prefix = "src/sqlite-functions:[0-9]+ void ";
  const char* signature =
      "\\(sqlite3_context\\*, int, sqlite3_value\\*\\*\\): Assertion '";
  struct DeathCase {
    void (*callback)(sqlite3_context*, int, sqlite3_value**);
    const char* name;
    int argc;
    const char* expression;
  };
  const DeathCase cases[] = {
      {signFunc, "signFunc", 2, "argc==1"},
      {sqrtFunc, "sqrtFunc", 0, "argc==1"},
      {cotFunc, "cotFunc", 2, "argc==1"},
      {ceilFunc, "ceilFunc", 2, "argc==1"},
      {powerFunc, "powerFunc", 1, "argc==2"},
      {logFunc2, "logFunc2", 1, "argc==2"},
      {atn2Func, "atn2Func", 3, "argc==2"},
  };
  for (const DeathCase& c : cases) {
    std::string pattern = std::string(prefix) + c.name + signature +
                          c.expression + "' failed!";
    EXPECT_DEATH(c.callback(nullptr, c.argc, nullptr), pattern) << c.name;
  }
}

TEST(SqlFunctionAssertTest, HoldingConditionDoesNothing) {
  sqlFunctionAssert(true, "argc==1", "void f()", 1);
}

}  // namespace
