#!/usr/bin/env bash
# Times a TABULAR over 100,000 rows x 4 numeric columns through the real
# docweave-lite binary (in-memory database), once with a REFORMAT clause
# that sets precision, grouping and a bold maximum per column and once
# without a clause, and prints both times and their ratio.
#
# usage: bench/reformat-tabular.sh [docweave-lite] [runs]
#   runs: how often each document is processed; the best time counts.
# Bar: the formatted run takes at most 2x the time of the plain one.
set -eu
bin=${1:-build/docweave-lite}
runs=${2:-5}
[ -x "$bin" ] || { echo "no executable $bin" >&2; exit 2; }
bin=$(cd "$(dirname "$bin")" && pwd)/$(basename "$bin")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# $1: document file, $2: text between the keyword and the query.
make_document() {
  cat > "$1" <<DOC
% SQL CREATE TABLE t AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) SELECT i AS a, i * 1.25 AS b, (i * 7919) % 100003 / 7.0 AS c, i * 1000.5 AS d FROM n
\\begin{tabular}{rrrr}
% TABULAR $2SELECT a, b, c, d FROM t
\\end{tabular}
DOC
}

# Best wall-clock time in seconds of processing $1 into out.tex.
best_time() {
  local best="" start end t
  for _ in $(seq "$runs"); do
    start=$(date +%s.%N)
    (cd "$work" && "$bin" -o out.tex "$1" 2>/dev/null)
    end=$(date +%s.%N)
    t=$(echo "$end - $start" | bc -l)
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
  done
  echo "$best"
}

make_document "$work/plain.tex" ""
make_document "$work/formatted.tex" "REFORMAT(cols 0-3 (precision=2 group max=bold)) "

plain=$(best_time plain.tex)
lines=$(wc -l < "$work/out.tex")
formatted=$(best_time formatted.tex)
flines=$(wc -l < "$work/out.tex")
ratio=$(echo "$formatted / $plain" | bc -l)
printf '%-28s %10s %10s\n' "run" "seconds" "lines"
printf '%-28s %10.3f %10s\n' "TABULAR, no clause" "$plain" "$lines"
printf '%-28s %10.3f %10s\n' "TABULAR, REFORMAT clause" "$formatted" "$flines"
printf '%-28s %10.2f %10s\n' "ratio formatted/plain" "$ratio" "(bar 2.00)"
