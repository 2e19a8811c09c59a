#!/usr/bin/env bash
# Installs the Debian packages that building and testing docweave need,
# skipping those already present.  Runs apt-get as root or through sudo.
set -eu
packages="cmake g++ make libsqlite3-dev sqlite3 libboost-regex-dev libboost-dev libpq-dev
  libgtest-dev postgresql texlive-latex-base texlive-pictures gnuplot-nox time
  clang libclang-rt-14-dev"
[ "${1:-}" = "--build-only" ] && packages="cmake g++ make libsqlite3-dev libboost-regex-dev libboost-dev libpq-dev libgtest-dev"

missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" = 0 ]; then sudo=""; else sudo="sudo"; fi
echo "Installing:$missing"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends $missing
