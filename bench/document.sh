#!/usr/bin/env bash
# Times whole LaTeX documents and single large blocks through the real
# docweave binary against the sqlite3 shell running the same SQL in the
# same run, and prints the ratios.
#
# Documents: N = 1,000, 10,000 and 50,000 small directives of four kinds in
# turn (SQL, TEXTTABLE, TABULAR, PLOT) on an in-memory database, processed
# once from scratch (every block inserted) and once more over that output
# (every block replaced).  The sqlite3 shell runs the same statements, the
# table queries in .mode table.
#
# Blocks: one directive over R rows of a database file (TEXTTABLE, TABULAR
# and PLOT in a LaTeX document, PLOT in a gnuplot script), rerun over a
# document that already holds the old block, against the sqlite3 shell
# writing the same text (.mode table, rows joined with " & ", points, tab
# separated rows).  Peak memory is measured for both.  Its bar is 1.2 times
# what the run has to hold anyway, measured with the same binary:
#   document and cached result: peak of the same document with the
#     directive's keyword changed to one that reads the same query without
#     writing a block (DEFMACRO caches the whole result like TEXTTABLE and
#     TABULAR; SQL steps one row, as PLOT holds no result);
#   new block: the peak of holding the processed document minus that of
#     holding the document without the block (both with -R and no range,
#     so that nothing runs).
#
# usage: bench/document.sh [docweave] [runs] [rows] [sizes]
#   docweave: the release binary (default build/release/docweave)
#   runs: how often each run is repeated; the best time counts (default 3)
#   rows: R (default 1000000)
#   sizes: the document sizes N (default "1000 10000 50000")
# Bars: at N = 50,000 the rerun within 3x of sqlite3 and
# time(50,000)/time(10,000) at most 6; each block within 2x of sqlite3 and
# its peak memory at most its bar (ratio at most 1.00).
set -eu
. "$(dirname "$0")/common.sh"
bin=${1:-build/release/docweave}
runs=${2:-3}
rows=${3:-1000000}
sizes=${4:-"1000 10000 50000"}
require_executable "$bin"
require_sqlite3_and_time
bin=$(absolute_path "$bin")
make_scratch_dir
cd "$work"

# Runs "$@" (standard input from $input, standard output to $output) and
# prints its wall-clock seconds and peak resident kilobytes.
: > none.in
input=$work/none.in
output=run.out
measure() {
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f '%M' -o mem.out "$@" <"$input" >"$output" 2>run.err ||
    { echo "failed: $*" >&2; tail -5 run.err >&2; exit 1; }
  end=$(date +%s%N)
  echo "$(echo "($end - $start) / 1000000000" | bc -l) $(cat mem.out)"
}

# The best time and the largest peak of $runs runs of "$@".
best() {
  local best_t="" peak=0 t m
  for _ in $(seq "$runs"); do
    read -r t m < <(measure "$@")
    [ "$m" -gt "$peak" ] && peak=$m
    if [ -z "$best_t" ] || [ "$(echo "$t < $best_t" | bc -l)" = 1 ]; then best_t=$t; fi
  done
  echo "$best_t $peak"
}

ratio() { echo "$1 / $2" | bc -l; }

# --- documents of N small directives -------------------------------------

# $1: N.  Writes doc.tex and the same SQL as sqlite3 input, doc.sql.
make_document() {
  awk -v n="$1" 'BEGIN {
    table = "CREATE TABLE t AS WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < 100) SELECT i AS a, i * 2.5 AS b, \x27w\x27 || (i % 7) AS c FROM s"
    print "\\documentclass{article}" > "doc.tex"
    print "% SQL " table > "doc.tex"
    print "% SQL CREATE TABLE log (k INTEGER, v TEXT)" > "doc.tex"
    print "\\begin{document}" > "doc.tex"
    print table ";" > "doc.sql"
    print "CREATE TABLE log (k INTEGER, v TEXT);" > "doc.sql"
    for (k = 1; k <= n; k++) {
      print "\\section*{Part " k "}" > "doc.tex"
      print "Some text of part " k "." > "doc.tex"
      kind = k % 4
      if (kind == 0) {
        q = "INSERT INTO log VALUES (" k ", \x27entry " k "\x27)"
        print "% SQL " q > "doc.tex"
        print q ";" > "doc.sql"
      } else if (kind == 1) {
        q = "SELECT a, b, c FROM t WHERE a % 50 = " (k % 50)
        print "% TEXTTABLE " q > "doc.tex"
        print ".mode table\n" q ";\n.mode list" > "doc.sql"
      } else if (kind == 2) {
        q = "SELECT a, b, c FROM t WHERE a % 50 = " (k % 50)
        print "\\begin{tabular}{rrl}" > "doc.tex"
        print "% TABULAR " q > "doc.tex"
        print "\\end{tabular}" > "doc.tex"
        print q ";" > "doc.sql"
      } else {
        q = "SELECT a, b FROM t WHERE a % 25 = " (k % 25)
        print "\\begin{tikzpicture}\\begin{axis}" > "doc.tex"
        print "% PLOT " q > "doc.tex"
        print "\\addplot coordinates {(0,0)};" > "doc.tex"
        print "\\end{axis}\\end{tikzpicture}" > "doc.tex"
        print q ";" > "doc.sql"
      }
    }
    print "\\end{document}" > "doc.tex"
  }'
}

declare -A first_t rerun_t shell_t
printf '%-10s %12s %12s %12s %10s %10s\n' "N" "first s" "rerun s" "sqlite3 s" "first/sq" "rerun/sq"
for n in $sizes; do
  make_document "$n"
  read -r t _ < <(best "$bin" -D sqlite: -o first.tex doc.tex); first_t[$n]=$t
  read -r t _ < <(best "$bin" -D sqlite: -o rerun.tex first.tex); rerun_t[$n]=$t
  cmp -s first.tex rerun.tex || { echo "N=$n: the rerun changed the document" >&2; exit 1; }
  input=doc.sql
  read -r t _ < <(best sqlite3 :memory:); shell_t[$n]=$t
  input=$work/none.in
  printf '%-10s %12.3f %12.3f %12.3f %10.2f %10.2f\n' "$n" "${first_t[$n]}" "${rerun_t[$n]}" \
    "${shell_t[$n]}" "$(ratio "${first_t[$n]}" "${shell_t[$n]}")" \
    "$(ratio "${rerun_t[$n]}" "${shell_t[$n]}")"
done
if [ -n "${rerun_t[50000]:-}" ] && [ -n "${rerun_t[10000]:-}" ]; then
  printf '%-40s %8.2f   (bar 3.00)\n' "rerun/sqlite3 at N = 50000" \
    "$(ratio "${rerun_t[50000]}" "${shell_t[50000]}")"
  printf '%-40s %8.2f   (bar 6.00)\n' "rerun time(50000)/time(10000)" \
    "$(ratio "${rerun_t[50000]}" "${rerun_t[10000]}")"
  printf '%-40s %8.2f   (bar 6.00)\n' "first run time(50000)/time(10000)" \
    "$(ratio "${first_t[50000]}" "${first_t[10000]}")"
fi
echo

# --- single blocks of R rows ------------------------------------------------

sqlite3 big.db "CREATE TABLE big AS WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < $rows) SELECT i, i * 0.37 AS x, 'name' || (i % 1000) AS name FROM s"
query3="SELECT i, x, name FROM big"
query2="SELECT i, x FROM big"
printf '%% TEXTTABLE %s\n' "$query3" > texttable.tex
printf '\\begin{tabular}{rrl}\n%% TABULAR %s\n\\end{tabular}\n' "$query3" > tabular.tex
printf '%% PLOT %s\n\\addplot coordinates {(0,0)};\n' "$query2" > plot.tex
printf '# PLOT %s\n' "$query2" > plot.gp
printf '.mode table\n%s;\n' "$query3" > texttable.sql
printf "SELECT i || ' & ' || x || ' & ' || name || ' \\\\\\\\' FROM big;\n" > tabular.sql
printf "SELECT ' (' || i || ',' || x || ')' FROM big;\n" > plot.sql
printf '.mode tabs\n%s;\n' "$query2" > plotgp.sql

# $1: document, $2: its directive keyword, $3: the keyword of the baseline,
# $4: sqlite3 input.  Prints one line of figures.  Runs in a directory of
# its own, where doc.<ext> is the document after a first run: the rerun
# reads it under the name the first run wrote into it (a gnuplot plot
# command names the data file after the document).
block_row() {
  local ext=${1##*.} keyword=$2 baseline=$3 t m st sm base held empty bar block_kb
  mkdir "b-$1"
  cp "$1" "b-$1/bare.$ext"
  cp "$1" "b-$1/doc.$ext"
  cd "b-$1"
  "$bin" -D sqlite:../big.db -o "first.$ext" "doc.$ext" 2>/dev/null
  mv "first.$ext" "doc.$ext"
  read -r t m < <(best "$bin" -D sqlite:../big.db -o "new.$ext" "doc.$ext")
  cmp -s "doc.$ext" "new.$ext" || { echo "$1: the rerun changed the block" >&2; exit 1; }
  # A gnuplot PLOT writes its rows to the data file beside the document.
  if [ "$ext" = gp ]; then
    block_kb=$(( $(stat -c %s doc-data.txt) / 1024 ))
  else
    block_kb=$(( ($(stat -c %s "doc.$ext") - $(stat -c %s "bare.$ext")) / 1024 ))
  fi
  input=../$4
  read -r st sm < <(best sqlite3 ../big.db)
  input=$work/none.in
  sed "s/^\\([%#]\\) $keyword /\\1 $baseline /" "doc.$ext" > "base.$ext"
  read -r _ base < <(measure "$bin" -D sqlite:../big.db -o "base-out.$ext" "base.$ext")
  read -r _ held < <(measure "$bin" -D sqlite:../big.db -R none -o "held.$ext" "doc.$ext")
  read -r _ empty < <(measure "$bin" -D sqlite:../big.db -R none -o "empty.$ext" "bare.$ext")
  cd ..
  bar=$(echo "1.2 * ($base + $held - $empty)" | bc -l)
  printf '%-16s %8.2f %8.2f %6.2f %9d %9d %9.0f %6.2f %8d %6.1f\n' "$keyword ($ext)" "$t" "$st" \
    "$(ratio "$t" "$st")" "$m" "$sm" "$bar" "$(ratio "$m" "$bar")" "$block_kb" \
    "$(ratio "$m" "$block_kb")"
}

echo "single blocks of $rows rows, rerun over the old block (times in s, memory in KiB)"
printf '%-16s %8s %8s %6s %9s %9s %9s %6s %8s %6s\n' "block" "docweave" "sqlite3" "ratio" \
  "peak" "sq peak" "mem bar" "ratio" "block" "/block"
block_row texttable.tex TEXTTABLE DEFMACRO texttable.sql
block_row tabular.tex TABULAR DEFMACRO tabular.sql
block_row plot.tex PLOT SQL plot.sql
block_row plot.gp PLOT SQL plotgp.sql
echo "(bars: time ratio at most 2.00, memory ratio at most 1.00)"
