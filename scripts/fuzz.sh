#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz (clang, ASan + UBSan, in
# build/fuzz) and runs each of them: first over its whole seed corpus
# tests/fuzz/corpus/<target>, then for the given number of seconds
# (default 60).  Targets run in parallel, at most FUZZ_JOBS at a time
# (default: the number of cores, at most 7).  FUZZ_SEED fixes libFuzzer's
# seed (CI sets it); FUZZ_RUNS ends a target after that many executions if
# its time is not up first; FUZZ_TARGETS names a subset ("latex gnuplot").
# JOBS sets the number of parallel compile jobs (default: every core).
#
# New inputs go to build/fuzz/run/<target>/corpus, findings to
# build/fuzz/run/<target>/ (crash-*, leak-*, timeout-*, oom-*), the
# fuzzer's output to build/fuzz/run/<target>/log.  Exit status 1 when any
# target found anything.
#
# usage: scripts/fuzz.sh [seconds-per-target]
# A long campaign of every target, 10 million executions or 30 minutes
# each, whichever comes first:
#   FUZZ_JOBS=7 FUZZ_RUNS=10000000 bash scripts/fuzz.sh 1800
# A finding is reproduced by running the target on the file alone:
#   build/fuzz/tests/fuzz/fuzz-latex build/fuzz/run/latex/crash-<hash>
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-60}
all_targets="latex gnuplot reformat import options sqlfn conninfo"
targets=${FUZZ_TARGETS:-$all_targets}
cores=$(nproc)
jobs=${FUZZ_JOBS:-$((cores < 7 ? cores : 7))}
top=$(pwd)

CXX=clang++ cmake -S . -B build/fuzz -DDOCWEAVE_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  >/dev/null
cmake --build build/fuzz -j"${JOBS:-$cores}" >/dev/null

export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

run_target() {
  local target=$1 dir="$top/build/fuzz/run/$1"
  rm -rf "$dir"
  mkdir -p "$dir/corpus" "$dir/tmp"
  local options=()
  [ -n "${FUZZ_SEED:-}" ] && options=(-seed="$FUZZ_SEED")
  [ -n "${FUZZ_RUNS:-}" ] && options+=(-runs="$FUZZ_RUNS")
  # The scratch directories of the sandbox go below $dir/tmp.
  local status=0
  TMPDIR="$dir/tmp" "$top/build/fuzz/tests/fuzz/fuzz-$target" \
    "${options[@]}" -max_total_time="$seconds" -close_fd_mask=2 -max_len=8192 \
    -timeout=10 -rss_limit_mb=2560 -print_final_stats=1 \
    -dict="$top/tests/fuzz/$target.dict" -artifact_prefix="$dir/" \
    "$dir/corpus" "$top/tests/fuzz/corpus/$target" >"$dir/log" 2>&1 || status=$?
  echo "$status" >"$dir/status"
}

# One summary line per target from its log: status, executions, rate and
# the coverage figures of its last report.
summarise() {
  local target=$1 status=$2 log="build/fuzz/run/$1/log"
  local execs rate last
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  last=$(grep -E '^#[0-9]+' "$log" | tail -n 1 | grep -oE 'cov: [0-9]+ ft: [0-9]+' || true)
  printf '%-9s %-7s execs: %-10s exec/s: %-7s %s\n' "$target" "$status" "${execs:-?}" \
    "${rate:-?}" "$last"
}

for target in $targets; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run_target "$target" &
done
wait

failed=0
for target in $targets; do
  if [ "$(cat "build/fuzz/run/$target/status")" = 0 ]; then
    summarise "$target" ok
  else
    summarise "$target" FINDING
    failed=1
    grep -m1 -E 'FINDING|ERROR: (AddressSanitizer|libFuzzer|LeakSanitizer)|runtime error' \
      "build/fuzz/run/$target/log" || true
    ls "build/fuzz/run/$target" | grep -E '^(crash|leak|timeout|oom|slow-unit)-' || true
  fi
done
exit "$failed"
