#!/usr/bin/env bash
# Times TABULAR through the real docweave-lite binary in pairs of runs
# taken in turn, and prints each figure's median and the median of the
# ratios pair by pair (a pair sees the same load on a shared machine):
#
# 1. Rerun: a TABULAR of R rows (an integer, a real and a short text per
#    row, from a database file) over a document that already holds its
#    block, against the sqlite3 shell printing the same rows joined with
#    " & " and ended with " \\".
# 2. REFORMAT: a TABULAR of R/5 rows x 4 numeric columns (in-memory
#    database) with a clause that sets precision, grouping and a bold
#    maximum per column, against the same TABULAR without the clause.
#
# usage: bench/reformat-tabular.sh [docweave-lite] [pairs] [R]
#   docweave-lite: the release binary (default build/release/docweave-lite)
#   pairs: counted pairs of runs, after one that is not counted (default 7)
#   R: rows of the rerun (default 1000000)
# Bars: the rerun at most 1.3 times the shell, the clause at most 1.6
# times the TABULAR without it.
set -eu
. "$(dirname "$0")/common.sh"
bin=${1:-build/release/docweave-lite}
pairs=${2:-7}
rows=${3:-1000000}
require_executable "$bin"
require_sqlite3_and_time
bin=$(absolute_path "$bin")
make_scratch_dir
cd "$work"

# Wall-clock seconds of "$@", standard input from $input, standard output
# to run.out.
input=/dev/null
seconds() {
  local start end
  start=$(date +%s%N)
  "$@" <"$input" >run.out 2>run.err || { echo "failed: $*" >&2; tail -5 run.err >&2; exit 1; }
  end=$(date +%s%N)
  echo "($end - $start) / 1000000000" | bc -l
}

# Runs A (the function a_run) and B (b_run) in turn, pairs + 1 times, and
# prints the medians of A's and B's times and of the ratios A/B, leaving
# out the first pair.
paired() {
  local a b
  : > a.times; : > b.times; : > ratios
  for i in $(seq 0 "$pairs"); do
    a=$(a_run)
    b=$(b_run)
    [ "$i" = 0 ] && continue
    echo "$a" >> a.times
    echo "$b" >> b.times
    echo "$a / $b" | bc -l >> ratios
  done
  echo "$(median < a.times) $(median < b.times) $(median < ratios)"
}

# --- 1. rerun against the sqlite3 shell -------------------------------------

sqlite3 big.db "CREATE TABLE big AS WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < $rows) SELECT i, i * 0.37 AS x, 'name' || (i % 1000) AS name FROM s"
printf '\\begin{tabular}{rrl}\n%% TABULAR SELECT i, x, name FROM big\n\\end{tabular}\n' > rerun.tex
printf "SELECT i || ' & ' || x || ' & ' || name || ' \\\\\\\\' FROM big;\n" > shell.sql
"$bin" -D sqlite:big.db rerun.tex 2>/dev/null
a_run() { input=/dev/null; seconds "$bin" -D sqlite:big.db -o rerun-out.tex rerun.tex; }
b_run() { input=shell.sql; seconds sqlite3 big.db; }
read -r rerun_t shell_t rerun_ratio < <(paired)
cmp -s rerun.tex rerun-out.tex || { echo "the rerun changed the document" >&2; exit 1; }

# --- 2. REFORMAT clause against none ----------------------------------------

# $1: document file, $2: text between the keyword and the query.
make_document() {
  cat > "$1" <<DOC
% SQL CREATE TABLE t AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $((rows / 5))) SELECT i AS a, i * 1.25 AS b, (i * 7919) % 100003 / 7.0 AS c, i * 1000.5 AS d FROM n
\\begin{tabular}{rrrr}
% TABULAR $2SELECT a, b, c, d FROM t
\\end{tabular}
DOC
}
make_document plain.tex ""
make_document formatted.tex "REFORMAT(cols 0-3 (precision=2 group max=bold)) "
a_run() { input=/dev/null; seconds "$bin" -o formatted-out.tex formatted.tex; }
b_run() { input=/dev/null; seconds "$bin" -o plain-out.tex plain.tex; }
read -r formatted_t plain_t clause_ratio < <(paired)

printf '%-44s %10s %10s %8s\n' "median of $pairs pairs (wall s)" "docweave" "reference" "ratio"
printf '%-44s %10.3f %10.3f %8.2f   (bar 1.30)\n' "TABULAR rerun, $rows rows / sqlite3 shell" \
  "$rerun_t" "$shell_t" "$rerun_ratio"
printf '%-44s %10.3f %10.3f %8.2f   (bar 1.60)\n' \
  "REFORMAT clause / none, $((rows / 5)) rows" "$formatted_t" "$plain_t" "$clause_ratio"
