#!/usr/bin/env bash
# Times `docweave import` of RESULT lines with many fields per line, the
# same number of fields in all, once as short lines (200 fields) and once
# as long lines (1600 fields): with bare words repeated on each line (every
# name after the first gets a decimal suffix) and with distinct keys.
# Renaming and column lookup that grow with the line length make the long
# lines slower per field; the ratio long/short shows it side by side.
#
# usage: bench/import-names.sh [docweave] [runs]
#   docweave: the release binary (default build/release/docweave-lite)
#   runs: how often each import runs; the best time counts (default 3)
# Bar: long lines take at most 2 times as long as short ones.
set -eu
. "$(dirname "$0")/common.sh"
bin=${1:-build/release/docweave-lite}
runs=${2:-3}
require_executable "$bin"
bin=$(absolute_path "$bin")
make_scratch_dir
cd "$work"
total=320000

# $1: repeated or distinct, $2: fields per line; writes $1-$2.log.
make_log() {
  awk -v kind="$1" -v fields="$2" -v lines=$((total / $2)) 'BEGIN {
    for (l = 0; l < lines; l++) {
      line = "RESULT"
      for (f = 0; f < fields; f++) line = line (kind == "repeated" ? " a" : " k" f "=" l)
      print line
    }
  }' > "$1-$2.log"
}

# Best wall-clock seconds of importing $1.
best_time() {
  local best="" t
  for _ in $(seq "$runs"); do
    rm -f db.sqlite && : > db.sqlite
    t=$( { TIMEFORMAT=%3R; time "$bin" import -D sqlite:db.sqlite t "$1" >/dev/null 2>&1; } 2>&1)
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
  done
  echo "$best"
}

printf '%-10s %14s %14s %10s\n' "names" "200/line s" "1600/line s" "ratio"
for kind in repeated distinct; do
  make_log "$kind" 200
  make_log "$kind" 1600
  short=$(best_time "$kind-200.log")
  long=$(best_time "$kind-1600.log")
  printf '%-10s %14.3f %14.3f %10.2f\n' "$kind" "$short" "$long" "$(echo "$long / $short" | bc -l)"
done
echo "(bar: ratio at most 2.00)"
