#!/usr/bin/env bash
# Installs what is missing, builds docweave and runs it on the shipped LaTeX
# example with an in-memory SQLite database.  The processed document goes to
# standard output; the example file itself is left as it is.
set -eu
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --build-only >&2
bash scripts/build.sh release >&2
build/release/docweave -W examples/latex -D sqlite: -o=- report.tex
