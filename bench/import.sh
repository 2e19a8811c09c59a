#!/usr/bin/env bash
# Times `docweave import` of N RESULT lines with 6 mixed fields (integers,
# reals, short texts) into an SQLite database file against sqlite3's own
# .import of the same rows as CSV into a file (a table of the same column
# types, created beforehand), and prints both times, their ratio and
# docweave's peak memory against the size of its input.  Then the same
# for `docweave import -d` against the import without -d: the lines are
# all distinct, so both insert the same rows and -d costs only its test.
#
# usage: bench/import.sh [docweave] [N] [runs]
#   docweave: the release binary (default build/release/docweave)
#   N: number of lines (default 1000000)
#   runs: how often each import runs; the best time counts (default 3)
# Bar: time ratio at most 1.5, peak memory under 3 times the input size;
# -d within 1.25 times the import without it, its peak memory at most 3
# times the input size.
set -eu
. "$(dirname "$0")/common.sh"
bin=${1:-build/release/docweave}
lines=${2:-1000000}
runs=${3:-3}
require_executable "$bin"
require_sqlite3_and_time
bin=$(absolute_path "$bin")
make_scratch_dir
cd "$work"

# The same rows twice: as RESULT lines and as CSV.
awk -v n="$lines" 'BEGIN {
  split("alpha beta gamma delta epsilon zeta eta theta", word, " ")
  split("node1 node2 node3 node4", host, " ")
  for (i = 1; i <= n; i++) {
    run = i % 97; t = (i * 7919 % 100000) / 1000.0; rate = i * 0.125
    w = word[i % 8 + 1]; h = host[i % 4 + 1]
    printf "RESULT id=%d run=%d time=%.3f rate=%.3f name=%s host=%s\n", i, run, t, rate, w, h > "data.log"
    printf "%d,%d,%.3f,%.3f,%s,%s\n", i, run, t, rate, w, h > "data.csv"
  }
}'
schema='CREATE TABLE "t" ("id" BIGINT, "run" BIGINT, "time" DOUBLE PRECISION, "rate" DOUBLE PRECISION, "name" VARCHAR, "host" VARCHAR)'

# Runs "$@" and prints its wall-clock seconds and peak resident kilobytes.
measure() {
  /usr/bin/time -f '%e %M' -o time.out "$@" >/dev/null 2>run.err ||
    { echo "failed: $*" >&2; cat run.err >&2; exit 1; }
  cat time.out
}

# Keeps the smaller of the time in variable $1 and $2.
keep_best() {
  if [ -z "${!1}" ] || [ "$(echo "$2 < ${!1}" | bc -l)" = 1 ]; then printf -v "$1" '%s' "$2"; fi
}

best_docweave="" best_dedup="" best_sqlite="" peak=0 peak_dedup=0
for _ in $(seq "$runs"); do
  rm -f dw.db dd.db sq.db
  : > dw.db
  read -r t m < <(measure "$bin" import -D sqlite:dw.db t data.log)
  [ "$m" -gt "$peak" ] && peak=$m
  keep_best best_docweave "$t"

  : > dd.db
  read -r t m < <(measure "$bin" import -d -D sqlite:dd.db t data.log)
  [ "$m" -gt "$peak_dedup" ] && peak_dedup=$m
  keep_best best_dedup "$t"

  sqlite3 sq.db "$schema"
  read -r t _ < <(measure sqlite3 sq.db -cmd '.mode csv' '.import data.csv t')
  keep_best best_sqlite "$t"
done

rows_dw=$(sqlite3 dw.db 'SELECT count(*) FROM t')
rows_dd=$(sqlite3 dd.db 'SELECT count(*) FROM t')
rows_sq=$(sqlite3 sq.db 'SELECT count(*) FROM t')
[ "$rows_dw" = "$lines" ] && [ "$rows_dd" = "$lines" ] && [ "$rows_sq" = "$lines" ] ||
  { echo "row counts differ: docweave $rows_dw, with -d $rows_dd, sqlite3 $rows_sq, wanted $lines" >&2; exit 1; }
input_kb=$(( $(stat -c %s data.log) / 1024 ))
ratio=$(echo "$best_docweave / $best_sqlite" | bc -l)
memory_ratio=$(echo "$peak / $input_kb" | bc -l)
dedup_ratio=$(echo "$best_dedup / $best_docweave" | bc -l)
dedup_memory_ratio=$(echo "$peak_dedup / $input_kb" | bc -l)

printf '%-32s %12s\n' "import of $lines lines" "seconds"
printf '%-32s %12.2f\n' "docweave import" "$best_docweave"
printf '%-32s %12.2f\n' "sqlite3 .import (CSV)" "$best_sqlite"
printf '%-32s %12.2f   (bar 1.50)\n' "ratio docweave/sqlite3" "$ratio"
printf '%-32s %12d\n' "input size (KiB)" "$input_kb"
printf '%-32s %12d\n' "docweave peak memory (KiB)" "$peak"
printf '%-32s %12.2f   (bar 3.00)\n' "ratio peak memory/input" "$memory_ratio"
printf '%-32s %12.2f\n' "docweave import -d" "$best_dedup"
printf '%-32s %12.2f   (bar 1.25)\n' "ratio -d/without -d" "$dedup_ratio"
printf '%-32s %12d\n' "docweave -d peak memory (KiB)" "$peak_dedup"
printf '%-32s %12.2f   (bar 3.00)\n' "ratio -d peak memory/input" "$dedup_memory_ratio"
