// The numeric scalar functions of the SQL function library.
//
// A NULL argument gives NULL.  Functions that call the C runtime report its
// math errors (errno) as the SQL error text strerror(errno).
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "sqlite-functions-internal.h"

namespace {

const double kPi = 3.141592653589793;

using RealFunction = double (*)(double);
using RealFunction2 = double (*)(double, double);

// The optimiser takes some math functions (cos, sin, tan among them) to
// leave errno alone, and would then drop the errno test after them; glibc's
// do set it.  A call through a pointer read from a volatile cannot be seen
// through, so errno is read again after it.
double callOpaque(RealFunction f, double x) {
  RealFunction volatile opaque = f;
  return opaque(x);
}

// The same for two arguments, used for pow.
double callOpaque(RealFunction2 f, double x, double y) {
  RealFunction2 volatile opaque = f;
  return opaque(x, y);
}

// Has to be asked before the value is read as a number, because sqlite3_value_double turns NULL
// into 0.0.
bool isNull(sqlite3_value* value) {
  return sqlite3_value_type(value) == SQLITE_NULL;
}

// Reads errno when called, so no call that might change it may come between the failed computation
// and this one. The -1 lets SQLite measure the message up to its NUL; it keeps its own copy, so
// the buffer of strerror may be reused afterwards.
void resultErrno(sqlite3_context* context) {
  sqlite3_result_error(context, std::strerror(errno), -1);
}

// The common path of the one-argument real functions: NULL passes through, anything else is read
// as a double, given to f, and answered with either an error or a REAL. With `reciprocal` set the
// answer is 1 / f(x), which is how cot and coth come from tan and tanh.
void applyReal(sqlite3_context* context, sqlite3_value* arg, RealFunction f,
               bool reciprocal) {
  if (isNull(arg)) {
    sqlite3_result_null(context);
    return;
  }
  // Text that does not start with a number reads as 0.0, so acos('abc') gives acos(0), about
  // 1.5708.
  double d = sqlite3_value_double(arg);
  // The math functions set errno on failure but do not clear it on success, so a value left by
  // earlier code would look like an error here.
  errno = 0;
  double value = callOpaque(f, d);
  if (errno != 0) {
    resultErrno(context);
    return;
  }
  // After the errno test on purpose: a zero tangent makes an infinite
  // cotangent, not an error.
  if (reciprocal) value = 1.0 / value;
  // SQLite stores a NaN result as NULL, while an infinity stays a REAL.
  sqlite3_result_double(context, value);
}

// The entry used by the callbacks. They pass their own signature and line, so that a failed
// assertion names the SQL callback and not this helper.
void applyReal(sqlite3_context* context, int argc, sqlite3_value** argv,
               RealFunction f, const char* function, unsigned line,
               bool reciprocal = false) {
  sqlFunctionAssert(argc == 1, "argc==1", function, line);
  applyReal(context, argv[0], f, reciprocal);
}

// 2^63: a double of at least this size is out of the 64-bit range (-2^63
// itself is not).
const double kTwoTo63 = 9223372036854775808.0;

// Integral REAL to INTEGER, saturating at the 64-bit limits; NaN is NULL.
void resultIntegral(sqlite3_context* context, double integral) {
  // Comes first because every comparison with NaN is false: it would fall through to the cast,
  // which is undefined for NaN.
  if (std::isnan(integral)) {
    sqlite3_result_null(context);
  } else if (integral >= kTwoTo63) {
    // The largest int64 is 2^63 - 1, which no double represents, so the test is against 2^63
    // itself: ceil(1e19) gives 9223372036854775807.
    sqlite3_result_int64(context, std::numeric_limits<int64_t>::max());
  } else if (integral < -kTwoTo63) {
    sqlite3_result_int64(context, std::numeric_limits<int64_t>::min());
  } else {
    // Both range tests have failed, so the value lies from -2^63 up to but not including 2^63 and
    // the cast is defined.
    sqlite3_result_int64(context, static_cast<int64_t>(integral));
  }
}

// Shared by ceil and floor, which differ only in `round`.
void roundToInteger(sqlite3_context* context, sqlite3_value* arg,
                    RealFunction round) {
  switch (sqlite3_value_type(arg)) {
    case SQLITE_INTEGER:
      // An INTEGER is already whole and skips the double, which would lose digits above 2^53:
      // 9007199254740993 would come back as 9007199254740992.
      sqlite3_result_int64(context, sqlite3_value_int64(arg));
      break;
    case SQLITE_NULL:
      sqlite3_result_null(context);
      break;
    // REAL, text and blobs arrive here and are read as doubles, so ceil('2.5') gives the INTEGER
    // 3.
    default:
      resultIntegral(context, round(sqlite3_value_double(arg)));
      break;
  }
}

// The std functions are overloaded for several floating types; these wrappers give each one a
// single double signature that a RealFunction, or RealFunction2 for pow, can point to.
double acosValue(double d) { return std::acos(d); }
double asinValue(double d) { return std::asin(d); }
double atanValue(double d) { return std::atan(d); }
double acoshValue(double d) { return std::acosh(d); }
double asinhValue(double d) { return std::asinh(d); }
double atanhValue(double d) { return std::atanh(d); }
double cosValue(double d) { return std::cos(d); }
double sinValue(double d) { return std::sin(d); }
double tanValue(double d) { return std::tan(d); }
double coshValue(double d) { return std::cosh(d); }
double sinhValue(double d) { return std::sinh(d); }
double tanhValue(double d) { return std::tanh(d); }
double expValue(double d) { return std::exp(d); }
double logValue(double d) { return std::log(d); }
double log10Value(double d) { return std::log10(d); }
double sqrtValue(double d) { return std::sqrt(d); }
// Plain arithmetic does not set errno, so degrees and radians cannot end in an SQL error; a
// product too large for a double becomes infinity.
double rad2degValue(double d) { return (d * 180) / kPi; }
double deg2radValue(double d) { return (d * kPi) / 180; }
double powValue(double x, double y) { return std::pow(x, y); }
double ceilValue(double d) { return std::ceil(d); }
double floorValue(double d) { return std::floor(d); }

}  // namespace

// Arguments outside -1 to 1 are a domain error, so acos(2) ends in an SQL error, not in NULL. The
// same range holds for asin.
void acosFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  applyReal(context, argc, argv, acosValue, __PRETTY_FUNCTION__, __LINE__);
}

void asinFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  applyReal(context, argc, argv, asinValue, __PRETTY_FUNCTION__, __LINE__);
}

void atanFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  applyReal(context, argc, argv, atanValue, __PRETTY_FUNCTION__, __LINE__);
}

// Defined from 1 upwards; acosh(0.5) is a domain error.
void acoshFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  applyReal(context, argc, argv, acoshValue, __PRETTY_FUNCTION__, __LINE__);
}

void asinhFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  applyReal(context, argc, argv, asinhValue, __PRETTY_FUNCTION__, __LINE__);
}

// Defined strictly between -1 and 1; at the two ends the result would be infinite, which the C
// runtime reports as a range error.
void atanhFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  applyReal(context, argc, argv, atanhValue, __PRETTY_FUNCTION__, __LINE__);
}

void rad2degFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  applyReal(context, argc, argv, rad2degValue, __PRETTY_FUNCTION__, __LINE__);
}

void deg2radFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  applyReal(context, argc, argv, deg2radValue, __PRETTY_FUNCTION__, __LINE__);
}

void cosFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  applyReal(context, argc, argv, cosValue, __PRETTY_FUNCTION__, __LINE__);
}

void sinFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  applyReal(context, argc, argv, sinValue, __PRETTY_FUNCTION__, __LINE__);
}

void tanFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  applyReal(context, argc, argv, tanValue, __PRETTY_FUNCTION__, __LINE__);
}

// The tangent is tested for errors before it is inverted: cot(0) computes 1 / 0.0 and returns
// infinity.
void cotFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  applyReal(context, argc, argv, tanValue, __PRETTY_FUNCTION__, __LINE__,
            true);
}

void coshFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  applyReal(context, argc, argv, coshValue, __PRETTY_FUNCTION__, __LINE__);
}

void sinhFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  applyReal(context, argc, argv, sinhValue, __PRETTY_FUNCTION__, __LINE__);
}

void tanhFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  applyReal(context, argc, argv, tanhValue, __PRETTY_FUNCTION__, __LINE__);
}

// As with cot, coth(0) is infinity and not an error.
void cothFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  applyReal(context, argc, argv, tanhValue, __PRETTY_FUNCTION__, __LINE__,
            true);
}

// A result too large for a double sets errno, so exp(1000) is an SQL error and not infinity.
void expFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  applyReal(context, argc, argv, expValue, __PRETTY_FUNCTION__, __LINE__);
}

// The natural logarithm, registered as both ln and the one-argument log. Zero and negative
// arguments are errors.
void logFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  applyReal(context, argc, argv, logValue, __PRETTY_FUNCTION__, __LINE__);
}

void log10Func(sqlite3_context* context, int argc, sqlite3_value** argv) {
  applyReal(context, argc, argv, log10Value, __PRETTY_FUNCTION__, __LINE__);
}

void sqrtFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  applyReal(context, argc, argv, sqrtValue, __PRETTY_FUNCTION__, __LINE__);
}

// log(b, x): the logarithm of x to the base b.
void logFunc2(sqlite3_context* context, int argc, sqlite3_value** argv) {
  sqlFunctionAssert(argc == 2, "argc==2", __PRETTY_FUNCTION__, __LINE__);
  if (isNull(argv[0]) || isNull(argv[1])) {
    sqlite3_result_null(context);
    return;
  }
  double base = sqlite3_value_double(argv[0]);
  double x = sqlite3_value_double(argv[1]);
  // One reset covers both logarithms below, since a successful second call does not erase the
  // error of the first.
  errno = 0;
  // log(2, 8) is 2.0794 / 0.6931, about 3. Base 1 divides by zero without setting errno: log(1, 8)
  // gives infinity, and log(1, 1) is 0 / 0, a NaN that SQLite turns into NULL.
  double value = callOpaque(logValue, x) / callOpaque(logValue, base);
  if (errno != 0) {
    resultErrno(context);
    return;
  }
  sqlite3_result_double(context, value);
}

// Works in doubles even for INTEGER arguments, so power(2, 10) is 1024.0. A negative base with a
// fractional exponent is a domain error.
void powerFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  sqlFunctionAssert(argc == 2, "argc==2", __PRETTY_FUNCTION__, __LINE__);
  if (isNull(argv[0]) || isNull(argv[1])) {
    sqlite3_result_null(context);
    return;
  }
  double x = sqlite3_value_double(argv[0]);
  double y = sqlite3_value_double(argv[1]);
  errno = 0;
  double value = callOpaque(powValue, x, y);
  if (errno != 0) {
    resultErrno(context);
    return;
  }
  sqlite3_result_double(context, value);
}

// atn2(y, x) and atan2(y, x): never an error, errno is not consulted.
void atn2Func(sqlite3_context* context, int argc, sqlite3_value** argv) {
  sqlFunctionAssert(argc == 2, "argc==2", __PRETTY_FUNCTION__, __LINE__);
  if (isNull(argv[0]) || isNull(argv[1])) {
    sqlite3_result_null(context);
    return;
  }
  // Both signs count, which a quotient would lose: atan2(1, -1) is about 2.356, while atan(1 / -1)
  // is about -0.785.
  sqlite3_result_double(context, std::atan2(sqlite3_value_double(argv[0]),
                                            sqlite3_value_double(argv[1])));
}

void signFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  sqlFunctionAssert(argc == 1, "argc==1", __PRETTY_FUNCTION__, __LINE__);
  sqlite3_value* arg = argv[0];
  switch (sqlite3_value_type(arg)) {
    case SQLITE_INTEGER: {
      int64_t i = sqlite3_value_int64(arg);
      sqlite3_result_int(context, i > 0 ? 1 : (i < 0 ? -1 : 0));
      break;
    }
    case SQLITE_NULL:
      sqlite3_result_null(context);
      break;
    // Text is judged by its numeric value and answers with a REAL: sign('-3') is -1.0 and
    // sign('abc') is 0.0.
    default: {
      double d = sqlite3_value_double(arg);
      sqlite3_result_double(context, d > 0 ? 1.0 : (d < 0 ? -1.0 : 0.0));
      break;
    }
  }
}

void squareFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  sqlFunctionAssert(argc == 1, "argc==1", __PRETTY_FUNCTION__, __LINE__);
  sqlite3_value* arg = argv[0];
  switch (sqlite3_value_type(arg)) {
    case SQLITE_INTEGER: {
      // Wraps modulo 2^64; unsigned arithmetic keeps that well defined.
      uint64_t u = static_cast<uint64_t>(sqlite3_value_int64(arg));
      // The square of -3 is still 9 after the trip through unsigned, while 4294967296 (2^32)
      // squares to 2^64 and wraps to 0.
      sqlite3_result_int64(context, static_cast<int64_t>(u * u));
      break;
    }
    case SQLITE_NULL:
      sqlite3_result_null(context);
      break;
    default: {
      double d = sqlite3_value_double(arg);
      // No errno test is involved, so a square too large for a double is returned as infinity.
      sqlite3_result_double(context, d * d);
      break;
    }
  }
}

// Rounds towards positive infinity, so ceil(-2.5) is -2 where floor(-2.5) is -3.
void ceilFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  sqlFunctionAssert(argc == 1, "argc==1", __PRETTY_FUNCTION__, __LINE__);
  roundToInteger(context, argv[0], ceilValue);
}

void floorFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  sqlFunctionAssert(argc == 1, "argc==1", __PRETTY_FUNCTION__, __LINE__);
  roundToInteger(context, argv[0], floorValue);
}

// Ignores its arguments and asserts nothing; the table registers it with a count of 0, so the
// engine turns away calls with arguments.
void piFunc(sqlite3_context* context, int, sqlite3_value**) {
  sqlite3_result_double(context, kPi);
}
