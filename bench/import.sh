#!/usr/bin/env bash
# Times `docweave import` of N RESULT lines with 6 mixed fields (integers,
# reals, short texts) into an SQLite database file against sqlite3's own
# .import of the same rows as CSV into a file (a table of the same column
# types, created beforehand), in paired runs: the two take turns, and the
# ratio is taken pair by pair, so that a machine whose speed drifts still
# gives a fair ratio; the median of the pairs counts.  Compared:
#   - the default mode (two reads) against .import,
#   - -1 (one read) against .import,
#   - -d against the import without it (all lines distinct: the same rows,
#     so -d costs only its test),
# and the default mode's peak memory at N and at 3 N lines.
#
# usage: bench/import.sh [docweave] [N] [pairs]
#   docweave: the release binary (default build/release/docweave)
#   N: number of lines (default 1000000)
#   pairs: paired runs of each comparison (default 5)
# Bar: default/.import at most 1.00, -1/.import at most 0.85, -d/without
# at most 1.25; peak memory under 48 MiB at N and at 3 N lines, growing
# less than 1.25 times between them.
set -eu
. "$(dirname "$0")/common.sh"
bin=${1:-build/release/docweave}
lines=${2:-1000000}
pairs=${3:-5}
require_executable "$bin"
require_sqlite3_and_time
bin=$(absolute_path "$bin")
make_scratch_dir
cd "$work"

# $1 lines as RESULT lines ($2.log) and as CSV ($2.csv).
make_data() { make_result_rows "$1" "$2.log" "$2.csv" ,; }
make_data "$lines" small
make_data $((lines * 3)) large
schema='CREATE TABLE "t" ("id" BIGINT, "run" BIGINT, "time" DOUBLE PRECISION, "rate" DOUBLE PRECISION, "name" VARCHAR, "host" VARCHAR)'

# Runs "$@" and sets seconds and kib to its wall-clock time and peak
# resident memory.
measure() {
  /usr/bin/time -f '%e %M' -o time.out "$@" >/dev/null 2>run.err ||
    { echo "failed: $*" >&2; cat run.err >&2; exit 1; }
  read -r seconds kib < time.out
}

# One run of each kind into a fresh database file: $1 is the data set,
# docweave's options follow.
run_docweave() {
  local data=$1; shift
  rm -f dw.db && : > dw.db
  measure "$bin" import -D sqlite:dw.db "$@" t "$data.log"
  rows=$(sqlite3 dw.db 'SELECT count(*) FROM t')
}
run_sqlite() {
  rm -f sq.db && sqlite3 sq.db "$schema"
  measure sqlite3 sq.db -cmd '.mode csv' ".import $1.csv t"
  rows=$(sqlite3 sq.db 'SELECT count(*) FROM t')
}

# Pairs run "$1" and run "$2" (each a command line of the functions above)
# in turn and sets ratio (the median of the pairs' time ratios), a_seconds
# and b_seconds (their medians) and a_peak (the largest peak of the first).
compare() {
  local ratios="" as="" bs="" a_time
  a_peak=0
  for _ in $(seq "$pairs"); do
    $1; a_time=$seconds; [ "$kib" -gt "$a_peak" ] && a_peak=$kib
    [ "$rows" = "$want_rows" ] || { echo "$1: $rows rows, wanted $want_rows" >&2; exit 1; }
    $2
    [ "$rows" = "$want_rows" ] || { echo "$2: $rows rows, wanted $want_rows" >&2; exit 1; }
    ratios+="$(echo "$a_time / $seconds" | bc -l)"$'\n'
    as+="$a_time"$'\n'; bs+="$seconds"$'\n'
  done
  ratio=$(printf '%s' "$ratios" | median)
  a_seconds=$(printf '%s' "$as" | median)
  b_seconds=$(printf '%s' "$bs" | median)
}

want_rows=$lines
printf 'import of %d lines, %d paired runs each (medians)\n\n' "$lines" "$pairs"
printf '%-34s %9s %9s %9s %s\n' "comparison" "A s" "B s" "A/B" "bar"
compare "run_docweave small" "run_sqlite small"
default_peak=$a_peak
printf '%-34s %9.2f %9.2f %9.2f %s\n' "default / sqlite3 .import" "$a_seconds" "$b_seconds" "$ratio" "at most 1.00"
compare "run_docweave small -1" "run_sqlite small"
printf '%-34s %9.2f %9.2f %9.2f %s\n' "-1 / sqlite3 .import" "$a_seconds" "$b_seconds" "$ratio" "at most 0.85"
compare "run_docweave small -d" "run_docweave small"
dedup_peak=$a_peak
printf '%-34s %9.2f %9.2f %9.2f %s\n' "-d / without -d" "$a_seconds" "$b_seconds" "$ratio" "at most 1.25"

# The peak at 3 N lines: memory needs no pairing, a few runs suffice.
want_rows=$((lines * 3))
large_peak=0
for _ in 1 2; do
  run_docweave large
  [ "$rows" = "$want_rows" ] || { echo "3 N lines: $rows rows, wanted $want_rows" >&2; exit 1; }
  [ "$kib" -gt "$large_peak" ] && large_peak=$kib
done
printf '\n%-34s %9s %s\n' "peak memory" "MiB" "bar"
printf '%-34s %9.1f %s\n' "default mode, $lines lines" "$(echo "$default_peak / 1024" | bc -l)" "under 48"
printf '%-34s %9.1f %s\n' "default mode, $((lines * 3)) lines" "$(echo "$large_peak / 1024" | bc -l)" "under 48"
printf '%-34s %9.2f %s\n' "growth (3 N / N)" "$(echo "$large_peak / $default_peak" | bc -l)" "under 1.25"
printf '%-34s %9.1f %s\n' "-d, $lines distinct lines" "$(echo "$dedup_peak / 1024" | bc -l)" \
  "$(printf '(%.1f bytes a line over the default mode)' "$(echo "($dedup_peak - $default_peak) * 1024 / $lines" | bc -l)")"
