#!/usr/bin/env bash
# Installs what is missing, then builds and runs the whole test suite twice:
# a plain optimised build and an AddressSanitizer + UBSan build; then the
# fuzz targets replay their corpora and run 30 seconds each from a fixed
# seed, failing on any finding.
set -eu
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
for kind in release asan; do
  echo "=== $kind build"
  bash scripts/build.sh "$kind"
  echo "=== $kind tests"
  (cd "build/$kind" && ctest --output-on-failure -j"$(nproc)")
done
echo "=== fuzzing: corpus replay and a short run of every target"
FUZZ_SEED=${FUZZ_SEED:-1} bash scripts/fuzz.sh 30
echo "=== all tests passed"
