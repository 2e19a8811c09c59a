#!/usr/bin/env bash
# Configures and builds docweave and docweave-lite with their tests.
# usage: scripts/build.sh [release|asan]   (default: release)
# release goes to build/release, asan (AddressSanitizer + UBSan) to build/asan.
# JOBS sets the number of parallel compile jobs (default: every core).
set -eu
cd "$(dirname "$0")/.."
kind=${1:-release}
case $kind in
  release) flags="-DCMAKE_BUILD_TYPE=Release" ;;
  asan) flags="-DCMAKE_BUILD_TYPE=RelWithDebInfo -DDOCWEAVE_SANITIZE=ON" ;;
  *) echo "usage: $0 [release|asan]" >&2; exit 2 ;;
esac
# DOCWEAVE_WERROR=ON in the environment makes every warning an error (CI).
flags="$flags -DDOCWEAVE_WERROR=${DOCWEAVE_WERROR:-OFF}"
cmake -S . -B "build/$kind" $flags >/dev/null
cmake --build "build/$kind" -j"${JOBS:-$(nproc)}"
