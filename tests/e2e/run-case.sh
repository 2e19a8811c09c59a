#!/usr/bin/env bash
# Runs one end-to-end case against the real binaries.
#
# usage: run-case.sh <docweave> <docweave-lite> <case-dir>
#
# A case directory holds:
#   cmd          bash snippet run in a fresh work directory; $DW is the binary
#                under test, $DW_FULL / $DW_LITE name both (required)
#   in/          files copied into the work directory first (optional)
#   binaries     "full", "lite" or "full lite" (default: both)
#   status       expected exit status (default 0)
#   stdout       expected standard output, exactly (optional)
#   stderr       expected standard error, exactly (optional)
#   stderr-has   lines that must each appear as a whole line of stderr
#   expected/    files that must exist in the work directory afterwards
#                with exactly this content
#   skip-if      bash snippet; when it succeeds the case is skipped (exit 77)
set -u
full=$1 lite=$2 case_dir=$3
name=$(basename "$case_dir")
binaries="full lite"
[ -f "$case_dir/binaries" ] && binaries=$(cat "$case_dir/binaries")
want_status=0
[ -f "$case_dir/status" ] && want_status=$(tr -d ' \n' < "$case_dir/status")

if [ -f "$case_dir/skip-if" ] && bash "$case_dir/skip-if"; then
  echo "SKIP $name: $(head -n1 "$case_dir/skip-if")"
  exit 77
fi

# Without -D the full binary first tries PostgreSQL with libpq's defaults;
# point them at nothing, so that a server the machine happens to run cannot
# change a case.  Cases that want the test server source its env file.
export PGHOST=/nonexistent-docweave-default PGPORT=5
unset PGUSER PGDATABASE PGPASSWORD PGSERVICE

failed=0
for kind in $binaries; do
  case $kind in full) bin=$full ;; lite) bin=$lite ;; *) echo "bad binaries entry $kind"; exit 2 ;; esac
  work=$(mktemp -d)
  [ -d "$case_dir/in" ] && cp -R "$case_dir/in/." "$work/"
  (cd "$work" && DW=$bin DW_FULL=$full DW_LITE=$lite bash "$case_dir/cmd" \
      >"$work/.stdout" 2>"$work/.stderr" </dev/null)
  status=$?
  fail() { echo "FAIL [$name/$kind]: $*"; failed=1; }
  [ "$status" = "$want_status" ] || fail "exit status $status, expected $want_status"
  if [ -f "$case_dir/stdout" ] && ! cmp -s "$case_dir/stdout" "$work/.stdout"; then
    fail "stdout differs:"; diff "$case_dir/stdout" "$work/.stdout" | head -40
  fi
  if [ -f "$case_dir/stderr" ] && ! cmp -s "$case_dir/stderr" "$work/.stderr"; then
    fail "stderr differs:"; diff "$case_dir/stderr" "$work/.stderr" | head -40
  fi
  if [ -f "$case_dir/stderr-has" ]; then
    while IFS= read -r line || [ -n "$line" ]; do
      grep -qxF -- "$line" "$work/.stderr" || fail "stderr lacks line: $line"
    done < "$case_dir/stderr-has"
  fi
  if [ -d "$case_dir/expected" ]; then
    while IFS= read -r -d '' f; do
      rel=${f#"$case_dir/expected/"}
      if [ ! -f "$work/$rel" ]; then fail "missing file $rel"
      elif ! cmp -s "$f" "$work/$rel"; then fail "file $rel differs:"; diff "$f" "$work/$rel" | head -40
      fi
    done < <(find "$case_dir/expected" -type f -print0)
  fi
  if [ $failed = 1 ]; then
    echo "--- stderr of [$name/$kind]:"; head -60 "$work/.stderr"
    echo "--- stdout of [$name/$kind]:"; head -60 "$work/.stdout"
  fi
  rm -rf "$work"
done
exit $failed
