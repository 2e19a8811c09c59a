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
. "$(dirname "$0")/common.sh"
bin=${1:-build/release/docweave-lite}
runs=${2:-5}
require_executable "$bin"
bin=$(absolute_path "$bin")
make_scratch_dir

# $1: document file, $2: text between the keyword and the query.
make_document() {
  cat > "$1" <<DOC
% SQL CREATE TABLE t AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) SELECT i AS a, i * 1.25 AS b, (i * 7919) % 100003 / 7.0 AS c, i * 1000.5 AS d FROM n
\\begin{tabular}{rrrr}
% TABULAR $2SELECT a, b, c, d FROM t
\\end{tabular}
DOC
}

# Best wall-clock and best CPU (user + system) seconds of processing $1
# into out.tex, as "<wall> <cpu>".  CPU time is the steadier figure on a
# busy machine.
best_times() {
  local best_wall="" best_cpu="" wall user sys cpu
  for _ in $(seq "$runs"); do
    read -r wall user sys < <(cd "$work" && { TIMEFORMAT='%3R %3U %3S'; time "$bin" -o out.tex "$1" 2>/dev/null; } 2>&1)
    cpu=$(echo "$user + $sys" | bc -l)
    if [ -z "$best_wall" ] || [ "$(echo "$wall < $best_wall" | bc -l)" = 1 ]; then best_wall=$wall; fi
    if [ -z "$best_cpu" ] || [ "$(echo "$cpu < $best_cpu" | bc -l)" = 1 ]; then best_cpu=$cpu; fi
  done
  echo "$best_wall $best_cpu"
}

make_document "$work/plain.tex" ""
make_document "$work/formatted.tex" "REFORMAT(cols 0-3 (precision=2 group max=bold)) "

read -r plain_wall plain_cpu < <(best_times plain.tex)
lines=$(wc -l < "$work/out.tex")
read -r formatted_wall formatted_cpu < <(best_times formatted.tex)
flines=$(wc -l < "$work/out.tex")
printf '%-28s %10s %10s %10s\n' "run" "wall s" "cpu s" "lines"
printf '%-28s %10.3f %10.3f %10s\n' "TABULAR, no clause" "$plain_wall" "$plain_cpu" "$lines"
printf '%-28s %10.3f %10.3f %10s\n' "TABULAR, REFORMAT clause" "$formatted_wall" "$formatted_cpu" "$flines"
printf '%-28s %10.2f %10.2f %10s\n' "ratio formatted/plain" \
  "$(echo "$formatted_wall / $plain_wall" | bc -l)" "$(echo "$formatted_cpu / $plain_cpu" | bc -l)" "(bar 2.00)"
