// Target 6: the SQL string functions and the statistics aggregates over
// values made from the bytes.  Byte 0 picks the function, byte 1 the kinds
// of its arguments, the next 8 bytes are the number n; the rest is x (the
// scalars' text or blob) or, cut at line feeds, the aggregate's values.
// Called as SELECT f(x, n) and SELECT agg(v) FROM the values: nothing may
// crash, and on well-formed UTF-8 a string function returns well-formed
// UTF-8.
#include <sqlite3.h>

#include <cstring>
#include <string>
#include <vector>

#include "fuzz-sandbox.h"
#include "sqlite-functions.h"

namespace {

struct Call {
  const char* sql;
  bool keeps_utf8;  // a text result of well-formed text is well-formed
};

const Call kScalars[] = {
    {"SELECT replicate(?1, ?2)", true},   {"SELECT charindex(?1, ?3)", false},
    {"SELECT charindex(?1, ?3, ?2)", false}, {"SELECT leftstr(?1, ?2)", true},
    {"SELECT rightstr(?1, ?2)", true},    {"SELECT reverse(?1)", true},
    {"SELECT proper(?1)", true},          {"SELECT padl(?1, ?2)", true},
    {"SELECT padr(?1, ?2)", true},        {"SELECT padc(?1, ?2)", true},
    {"SELECT strfilter(?1, ?3)", true},   {"SELECT difference(?1, ?3)", false},
};

const char* const kAggregates[] = {
    "SELECT stdev(v) FROM vals",         "SELECT variance(v) FROM vals",
    "SELECT mode(v) FROM vals",          "SELECT median(v) FROM vals",
    "SELECT lower_quartile(v) FROM vals", "SELECT upper_quartile(v) FROM vals",
    "SELECT quantile(v, ?2) FROM vals",  "SELECT quantile(v, v) FROM vals",
    "SELECT median(v) FROM vals GROUP BY typeof(v)",
};

const size_t kScalarCount = sizeof kScalars / sizeof kScalars[0];
const size_t kAggregateCount = sizeof kAggregates / sizeof kAggregates[0];

sqlite3* function_database() {
  static sqlite3* db = [] {
    sqlite3* opened = nullptr;
    if (sqlite3_open(":memory:", &opened) != SQLITE_OK) {
      report_finding("sandbox set-up failed", "no database");
    }
    registerSqlFunctions(opened);
    sqlite3_exec(opened, "CREATE TABLE vals(v)", nullptr, nullptr, nullptr);
    return opened;
  }();
  return db;
}

bool is_well_formed_utf8(const unsigned char* s, size_t n) {
  static const uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
  for (size_t i = 0; i < n;) {
    const unsigned char c = s[i];
    if (c == 0) return false;
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t extra;
    uint32_t code;
    if ((c & 0xE0) == 0xC0) {
      extra = 1;
      code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      code = c & 0x07;
    } else {
      return false;
    }
    if (n - i <= extra) return false;
    for (size_t k = 1; k <= extra; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return false;
      code = (code << 6) | (s[i + k] & 0x3F);
    }
    if (code < kSmallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      return false;
    }
    i += extra + 1;
  }
  return true;
}

// Well-formed up to its first NUL, as the functions read it.
bool is_well_formed_text(const char* text) {
  return is_well_formed_utf8(reinterpret_cast<const unsigned char*>(text), std::strlen(text));
}

// Binds ?1 = x (text, blob or NULL by kind), ?2 = n (integer, real, text
// or NULL), ?3 = the second half of x as text.
void bind_arguments(sqlite3_stmt* stmt, uint8_t kinds, const std::string& x, int64_t n,
                    double real) {
  const int x_size = static_cast<int>(x.size());
  switch (kinds & 3) {
    case 0: sqlite3_bind_text(stmt, 1, x.data(), x_size, SQLITE_TRANSIENT); break;
    case 1: sqlite3_bind_blob(stmt, 1, x.data(), x_size, SQLITE_TRANSIENT); break;
    case 2: sqlite3_bind_null(stmt, 1); break;
    default: sqlite3_bind_text(stmt, 1, x.c_str(), -1, SQLITE_TRANSIENT); break;
  }
  switch ((kinds >> 2) & 3) {
    case 0: sqlite3_bind_int64(stmt, 2, n % 100000); break;
    case 1: sqlite3_bind_double(stmt, 2, real); break;
    case 2: sqlite3_bind_null(stmt, 2); break;
    default: sqlite3_bind_int64(stmt, 2, n); break;
  }
  const std::string half = x.substr(x.size() / 2);
  sqlite3_bind_text(stmt, 3, half.data(), static_cast<int>(half.size()), SQLITE_TRANSIENT);
}

void run_statement(sqlite3* db, const char* sql, uint8_t kinds, const std::string& x, int64_t n,
                   double real, bool keeps_utf8) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
    report_finding("a function call does not compile", sql);
  }
  bind_arguments(stmt, kinds, x, n, real);
  // A character of malformed text may come out as it stands (strfilter
  // copies the bytes of its second argument), so only well-formed
  // arguments promise a well-formed result.
  const bool text_in = (kinds & 3) == 0 || (kinds & 3) == 3;
  const bool well_formed = text_in && is_well_formed_text(x.c_str()) &&
                           is_well_formed_text(x.substr(x.size() / 2).c_str());
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    if (!keeps_utf8 || !well_formed || sqlite3_column_type(stmt, 0) != SQLITE_TEXT) continue;
    const unsigned char* out = sqlite3_column_text(stmt, 0);
    size_t out_size = static_cast<size_t>(sqlite3_column_bytes(stmt, 0));
    if (!is_well_formed_utf8(out, out_size)) {
      report_finding("a string function broke well-formed UTF-8", sql);
    }
  }
  sqlite3_finalize(stmt);
}

void fill_values(sqlite3* db, const std::string& values) {
  sqlite3_exec(db, "DELETE FROM vals", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO vals VALUES (?1)", -1, &insert, nullptr);
  size_t begin = 0;
  while (begin <= values.size()) {
    size_t end = values.find('\n', begin);
    if (end == std::string::npos) end = values.size();
    const std::string piece = values.substr(begin, end - begin);
    // The first byte of a piece says what it is; the rest is its text.
    const char kind = piece.empty() ? 'i' : piece[0];
    const std::string text = piece.empty() ? std::string() : piece.substr(1);
    if (kind == 'n') {
      sqlite3_bind_null(insert, 1);
    } else if (kind == 't') {
      sqlite3_bind_text(insert, 1, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    } else if (kind == 'r') {
      sqlite3_bind_double(insert, 1, std::strtod(text.c_str(), nullptr));
    } else {
      sqlite3_bind_int64(insert, 1, std::strtoll(text.c_str(), nullptr, 10));
    }
    sqlite3_step(insert);
    sqlite3_reset(insert);
    begin = end + 1;
  }
  sqlite3_finalize(insert);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 10) return 0;
  init_sandbox();
  renew_step_budget();
  sqlite3* db = function_database();
  const size_t choice = data[0] % (kScalarCount + kAggregateCount);
  const uint8_t kinds = data[1];
  int64_t n;
  double real;
  std::memcpy(&n, data + 2, sizeof n);
  std::memcpy(&real, data + 2, sizeof real);
  const std::string x = input_text(data + 10, size - 10);
  if (choice < kScalarCount) {
    run_statement(db, kScalars[choice].sql, kinds, x, n, real, kScalars[choice].keeps_utf8);
  } else {
    fill_values(db, x);
    run_statement(db, kAggregates[choice - kScalarCount], kinds, x, n, real, false);
  }
  return 0;
}
