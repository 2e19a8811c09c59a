#!/usr/bin/env bash
# Times the two documents whose cost is mostly the reading of numbers: a
# LaTeX PLOT of R rows (every coordinate through the shortening of long
# numbers) and a TEXTTABLE of R/10 rows of three numeric columns (every
# cell through the numeric-column test), both on an in-memory database.
# Each runs through the binary under test and through a reference binary
# (an older build), whose outputs must be identical; it prints both times
# and their ratio.
#
# usage: bench/numbers.sh [docweave] [reference-docweave] [R] [runs]
#   docweave: the binary under test (default build/release/docweave)
#   reference-docweave: the build to compare with (default: none, then only
#     the binary under test is timed)
#   R: rows of the PLOT (default 1000000)
#   runs: how often each document is processed; the best time counts
#     (default 3)
set -eu
. "$(dirname "$0")/common.sh"
bin=${1:-build/release/docweave}
ref=${2:-}
rows=${3:-1000000}
runs=${4:-3}
require_executable "$bin"
bin=$(absolute_path "$bin")
if [ -n "$ref" ]; then
  require_executable "$ref"
  ref=$(absolute_path "$ref")
fi
make_scratch_dir
cd "$work"

# $1: number of rows; the values have 17 significant digits, so every
# coordinate is shortened.
table_sql() {
  echo "CREATE TABLE t AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $1) SELECT i AS x, i / 7.0 AS y, i * 1.0e-9 / 3.0 AS z FROM n"
}
cat > plot.tex <<DOC
% SQL $(table_sql "$rows")
\\addplot coordinates {};
% PLOT SELECT x, y FROM t
DOC
cat > texttable.tex <<DOC
% SQL $(table_sql $((rows / 10)))
% TEXTTABLE SELECT x, y, z FROM t
DOC

# Best wall-clock seconds of "$1" processing document $2 into $3.
best_time() {
  local best="" t
  for _ in $(seq "$runs"); do
    t=$( { TIMEFORMAT='%3R'; time "$1" -D sqlite: -o "$3" "$2" 2>/dev/null; } 2>&1)
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
  done
  echo "$best"
}

printf '%-28s %12s %12s %8s\n' "document" "docweave s" "reference s" "ratio"
for doc in plot texttable; do
  t=$(best_time "$bin" "$doc.tex" "$doc.out")
  if [ -n "$ref" ]; then
    r=$(best_time "$ref" "$doc.tex" "$doc.ref")
    cmp -s "$doc.out" "$doc.ref" || { echo "$doc: outputs differ" >&2; exit 1; }
    printf '%-28s %12.3f %12.3f %8.2f\n' "$doc" "$t" "$r" "$(echo "$t / $r" | bc -l)"
  else
    printf '%-28s %12.3f\n' "$doc" "$t"
  fi
done
