// Times the frequency aggregates against SQLite's own sorting and grouping
// making the same selection, on one in-memory database, and measures the
// aggregates' peak memory.
//
//   aggregates-bench [N]     (default N = 1000000)
//
// For each column shape it prints the time of median(x) beside
//   SELECT x FROM t ORDER BY x LIMIT 1 OFFSET N/2
// and of mode(x) beside
//   SELECT x FROM t GROUP BY x ORDER BY count(*) DESC LIMIT 2
// with their ratio (aggregate / SQLite), and the peak heap bytes per value
// of each side.  It exits with status 1 when a ratio is above 1.0 or the
// aggregate's peak is above 16 bytes per value.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <random>
#include <string>

#include <sqlite3.h>

#include "sqlite-functions.h"

// The aggregates allocate through operator new; SQLite through its own
// allocator, which it counts itself.  Each block carries its size in front.
namespace {
size_t g_current = 0;
size_t g_peak = 0;
const size_t kHeader = 16;
}  // namespace

void* operator new(size_t size) {
  void* block = std::malloc(size + kHeader);
  if (!block) throw std::bad_alloc();
  *static_cast<size_t*>(block) = size;
  g_current += size;
  g_peak = std::max(g_peak, g_current);
  return static_cast<char*>(block) + kHeader;
}

void operator delete(void* p) noexcept {
  if (!p) return;
  void* block = static_cast<char*>(p) - kHeader;
  g_current -= *static_cast<size_t*>(block);
  std::free(block);
}

void* operator new[](size_t size) { return operator new(size); }
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, size_t) noexcept { operator delete(p); }
void operator delete[](void* p, size_t) noexcept { operator delete(p); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  try {
    return operator new(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  return operator new(size, std::nothrow);
}

namespace {

struct Measure {
  double seconds;
  double new_bytes;     // peak operator-new bytes above the start
  double sqlite_bytes;  // peak SQLite heap bytes above the start
};

void check(int rc, sqlite3* db, const char* what) {
  if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW) return;
  std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
  std::exit(2);
}

Measure runOnce(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* stmt = nullptr;
  check(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), db, sql.c_str());
  sqlite3_int64 current = 0, high = 0;
  sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &current, &high, 1);
  size_t start = g_current;
  g_peak = g_current;
  auto begin = std::chrono::steady_clock::now();
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
  }
  check(rc, db, sql.c_str());
  auto end = std::chrono::steady_clock::now();
  sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &current, &high, 0);
  Measure m;
  m.seconds = std::chrono::duration<double>(end - begin).count();
  m.new_bytes = static_cast<double>(g_peak - start);
  sqlite3_int64 base = 0, unused = 0;
  sqlite3_finalize(stmt);
  sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &base, &unused, 0);
  m.sqlite_bytes = static_cast<double>(high - std::min(high, current));
  return m;
}

// The fastest of a few runs; the memory of the last (they are alike).
Measure run(sqlite3* db, const std::string& sql) {
  Measure best = runOnce(db, sql);
  for (int i = 0; i < 2; ++i) {
    Measure m = runOnce(db, sql);
    m.seconds = std::min(m.seconds, best.seconds);
    best = m;
  }
  return best;
}

void fill(sqlite3* db, const char* shape, int64_t n) {
  check(sqlite3_exec(db, "DROP TABLE IF EXISTS t; CREATE TABLE t(x INTEGER);"
                         " BEGIN", nullptr, nullptr, nullptr), db, "create");
  sqlite3_stmt* insert = nullptr;
  check(sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?)", -1, &insert, nullptr),
        db, "insert");
  std::mt19937_64 random(12345);
  std::string kind = shape;
  for (int64_t i = 0; i < n; ++i) {
    int64_t v = i;
    if (kind == "reverse") v = n - i;
    if (kind == "random") v = static_cast<int64_t>(random() >> 24);
    if (kind == "few-distinct") v = static_cast<int64_t>(random() % 16);
    sqlite3_bind_int64(insert, 1, v);
    check(sqlite3_step(insert), db, "insert");
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
}

}  // namespace

int main(int argc, char** argv) {
  int64_t n = argc > 1 ? std::atoll(argv[1]) : 1000000;
  if (n < 2) {
    std::fprintf(stderr, "usage: %s [N >= 2]\n", argv[0]);
    return 2;
  }
  sqlite3* db = nullptr;
  if (sqlite3_open(":memory:", &db) != SQLITE_OK) return 2;
  registerSqlFunctions(db);

  const std::string median = "SELECT median(x) FROM t";
  const std::string byOrder =
      "SELECT x FROM t ORDER BY x LIMIT 1 OFFSET " + std::to_string(n / 2);
  const std::string mode = "SELECT mode(x) FROM t";
  const std::string byGroup =
      "SELECT x FROM t GROUP BY x ORDER BY count(*) DESC LIMIT 2";

  std::printf("N = %lld values per column\n", static_cast<long long>(n));
  std::printf("%-13s %-7s %11s %11s %7s %13s %13s\n", "column", "query",
              "aggregate", "sqlite", "ratio", "agg B/value", "sqlite B/value");
  bool met = true;
  double perValue = static_cast<double>(n);
  for (const char* shape : {"sorted", "reverse", "random", "few-distinct"}) {
    fill(db, shape, n);
    const struct {
      const char* name;
      const std::string& ours;
      const std::string& theirs;
    } pairs[] = {{"median", median, byOrder}, {"mode", mode, byGroup}};
    for (const auto& p : pairs) {
      Measure ours = run(db, p.ours);
      Measure theirs = run(db, p.theirs);
      double ratio = ours.seconds / theirs.seconds;
      double bytes = (ours.new_bytes + ours.sqlite_bytes) / perValue;
      met = met && ratio <= 1.0 && bytes <= 16.0;
      std::printf("%-13s %-7s %9.1fms %9.1fms %7.3f %13.2f %13.2f\n", shape,
                  p.name, ours.seconds * 1e3, theirs.seconds * 1e3, ratio,
                  bytes, (theirs.new_bytes + theirs.sqlite_bytes) / perValue);
    }
  }
  sqlite3_close(db);
  std::printf("bar (every ratio <= 1.0, aggregate <= 16 bytes per value): %s\n",
              met ? "met" : "NOT met");
  return met ? 0 : 1;
}
