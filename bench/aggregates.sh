#!/usr/bin/env bash
# Builds and runs the aggregates benchmark: median and mode against SQLite's
# own sorting and grouping, with peak memory.  Arguments go to the program
# (the number of values, default 1000000).  The library is built optimised
# in its own build directory, $BENCH_BUILD_DIR (default build/bench), with
# $JOBS parallel compile jobs (default: every core).
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${BENCH_BUILD_DIR:-$root/build/bench}"
cmake -S "$root" -B "$out" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$out" --target dwlite -j"${JOBS:-$(nproc)}" >/dev/null
g++ -std=c++17 -O2 -Wall -Wextra -I"$root/src" \
  "$root/bench/aggregates-bench.cpp" "$out/libdwlite.a" \
  -lsqlite3 -lboost_regex -o "$out/aggregates-bench"
exec "$out/aggregates-bench" "$@"
