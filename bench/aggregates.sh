#!/usr/bin/env bash
# Builds and runs the aggregates benchmark: median and mode against SQLite's
# own sorting and grouping, with peak memory.  Arguments go to the program
# (the number of values, default 1000000).
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${BENCH_BUILD_DIR:-$root/build/bench}"
mkdir -p "$out"
g++ -std=c++17 -O2 -Wall -Wextra -I"$root/src" \
  "$root/bench/aggregates-bench.cpp" \
  "$root/src/sqlite-functions.cpp" \
  "$root/src/sqlite-numeric-functions.cpp" \
  "$root/src/sqlite-string-functions.cpp" \
  "$root/src/sqlite-aggregates.cpp" \
  "$root/src/sqlite-count-tree.cpp" \
  -lsqlite3 -o "$out/aggregates-bench"
exec "$out/aggregates-bench" "$@"
