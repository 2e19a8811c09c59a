#!/usr/bin/env bash
# Times `docweave import -d` of N RESULT lines (6 mixed fields; every tenth
# line repeats an earlier one) against the same import without -d into an
# SQLite database file, and prints both times, their ratio and the peak
# memory of the -d import against the size of its input.  With a reference
# binary (an older build) its figures stand beside them.
#
# usage: bench/import-dedup.sh [docweave] [reference-docweave] [N] [runs]
#   docweave: the binary under test (default build/release/docweave)
#   reference-docweave: the build to compare with (default: none)
#   N: number of lines (default 1000000)
#   runs: how often each import runs; the best time counts (default 3)
# Bar: -d takes at most 1.25 times the import without it, and its peak
# memory is at most 3 times the input size.
set -eu
bin=${1:-build/release/docweave}
ref=${2:-}
lines=${3:-1000000}
runs=${4:-3}
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed" >&2; exit 2; }
command -v sqlite3 >/dev/null || { echo "sqlite3 is needed" >&2; exit 2; }
absolute() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
[ -x "$bin" ] || { echo "no executable $bin" >&2; exit 2; }
bin=$(absolute "$bin")
if [ -n "$ref" ]; then
  [ -x "$ref" ] || { echo "no executable $ref" >&2; exit 2; }
  ref=$(absolute "$ref")
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

awk -v n="$lines" 'BEGIN {
  split("alpha beta gamma delta epsilon zeta eta theta", word, " ")
  split("node1 node2 node3 node4", host, " ")
  for (i = 1; i <= n; i++) {
    k = (i % 10 == 0) ? i - 7 : i
    run = k % 97; t = (k * 7919 % 100000) / 1000.0; rate = k * 0.125
    printf "RESULT id=%d run=%d time=%.3f rate=%.3f name=%s host=%s\n", k, run, t, rate,
      word[k % 8 + 1], host[k % 4 + 1]
  }
}' > data.log
distinct=$((lines - lines / 10))
input_kb=$(( $(stat -c %s data.log) / 1024 ))

# Best wall-clock seconds and the largest peak resident kilobytes of
# "$@ t data.log" over the runs, each into a fresh database; checks the
# row count against $want.
measure() {
  local best="" peak=0 t m rows
  for _ in $(seq "$runs"); do
    rm -f db.sqlite
    : > db.sqlite
    /usr/bin/time -f '%e %M' -o time.out "$@" -D sqlite:db.sqlite t data.log >/dev/null 2>run.err ||
      { echo "failed: $*" >&2; cat run.err >&2; exit 1; }
    read -r t m < time.out
    [ "$m" -gt "$peak" ] && peak=$m
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
  done
  rows=$(sqlite3 db.sqlite 'SELECT count(*) FROM t')
  [ "$rows" = "$want" ] || { echo "$*: $rows rows, wanted $want" >&2; exit 1; }
  echo "$best $peak"
}

# Prints one column of figures for binary $1 under the name $2.
figures() {
  local plain dedup plain_kb dedup_kb
  read -r plain plain_kb < <(want=$lines measure "$1" import)
  read -r dedup dedup_kb < <(want=$distinct measure "$1" import -d)
  printf '%-34s %12.2f\n' "$2: import (s)" "$plain"
  printf '%-34s %12.2f\n' "$2: import -d (s)" "$dedup"
  printf '%-34s %12.2f   (bar 1.25)\n' "$2: ratio -d / without" "$(echo "$dedup / $plain" | bc -l)"
  printf '%-34s %12d\n' "$2: peak without -d (KiB)" "$plain_kb"
  printf '%-34s %12d\n' "$2: peak -d (KiB)" "$dedup_kb"
  printf '%-34s %12.2f   (bar 3.00)\n' "$2: ratio peak -d / input" "$(echo "$dedup_kb / $input_kb" | bc -l)"
}

printf '%-34s %12d\n' "lines ($distinct distinct)" "$lines"
printf '%-34s %12d\n' "input size (KiB)" "$input_kb"
figures "$bin" "docweave"
[ -z "$ref" ] || figures "$ref" "reference"
