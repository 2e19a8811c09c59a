#!/usr/bin/env bash
# Times `docweave import -D pg:...` of N RESULT lines with 6 mixed fields
# (integers, reals, short texts) against psql's `\copy` of the same rows
# from a tab-separated file into a table of the same column types (created
# in the same psql run), on a throw-away PostgreSQL server that the script
# starts and stops itself (tests/pg/pg-server.sh).  The two run in turn,
# pair by pair; it prints the median wall-clock seconds of each and the
# median of the pairwise ratios.
#
# usage: bench/pgsql-import.sh [docweave] [N] [runs]
#   docweave: the full release binary (default build/release/docweave)
#   N: number of lines (default 200000)
#   runs: number of pairs (default 5)
# Bar: ratio docweave/psql at most 1.5.
set -eu
. "$(dirname "$0")/common.sh"
top=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-build/release/docweave}
lines=${2:-200000}
runs=${3:-5}
require_executable "$bin"
bin=$(absolute_path "$bin")
make_scratch_dir
cd "$work"

state=$work/pg
bash "$top/tests/pg/pg-server.sh" start "$state" >server.out ||
  { echo "no PostgreSQL server: $(cat server.out)" >&2; exit 2; }
trap 'bash "$top/tests/pg/pg-server.sh" stop "$state" >/dev/null 2>&1; rm -rf "$work"' EXIT
. "$state/env"
conninfo=$(cat "$state/conninfo")

make_result_rows "$lines" data.log data.tsv "$(printf '\t')"
cat > copy.sql <<'SQL'
DROP TABLE IF EXISTS c;
CREATE TABLE c ("id" BIGINT, "run" BIGINT, "time" DOUBLE PRECISION, "rate" DOUBLE PRECISION, "name" VARCHAR, "host" VARCHAR);
\copy c FROM 'data.tsv'
SQL

# Runs "$@" and prints its wall-clock seconds.
seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>run.err || { echo "failed: $*" >&2; cat run.err >&2; exit 1; }
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

: > dw.times; : > psql.times; : > ratios
# One pair not counted first, to warm the server and the page cache.
for i in $(seq 0 "$runs"); do
  d=$(seconds "$bin" import -D "pg:$conninfo" t data.log)
  p=$(seconds "$DOCWEAVE_PSQL" -qX -1 -v ON_ERROR_STOP=1 -d "$conninfo" -f copy.sql)
  [ "$i" = 0 ] && continue
  echo "$d" >> dw.times; echo "$p" >> psql.times
  echo "$d / $p" | bc -l >> ratios
done

rows_dw=$(pg_sql 'SELECT count(*) FROM t')
rows_copy=$(pg_sql 'SELECT count(*) FROM c')
same=$(pg_sql 'SELECT count(*) FROM (SELECT * FROM t EXCEPT SELECT * FROM c) d')
[ "$rows_dw" = "$lines" ] && [ "$rows_copy" = "$lines" ] && [ "$same" = 0 ] ||
  { echo "tables differ: docweave $rows_dw rows, psql $rows_copy, $same rows of t not in c" >&2; exit 1; }

printf '%-32s %12s\n' "PostgreSQL import of $lines lines" "seconds"
printf '%-32s %12.3f\n' "docweave import (median)" "$(median < dw.times)"
printf '%-32s %12.3f\n' "psql \\copy (median)" "$(median < psql.times)"
printf '%-32s %12.2f   (bar 1.50)\n' "ratio docweave/psql (median)" "$(median < ratios)"
