# Sourced by the bench scripts: the checks of what a run needs, and its
# scratch directory.

# Ends the script (status 2) unless $1 is an executable file.
require_executable() {
  [ -x "$1" ] || { echo "no executable $1" >&2; exit 2; }
}

# Ends the script (status 2) unless the sqlite3 shell and /usr/bin/time,
# the reference and the meter, are there.
require_sqlite3_and_time() {
  command -v sqlite3 >/dev/null || { echo "sqlite3 is needed" >&2; exit 2; }
  [ -x /usr/bin/time ] || { echo "/usr/bin/time is needed" >&2; exit 2; }
}

# $1 as an absolute path, so that it still names the file after a cd.
absolute_path() {
  echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
}

# Sets work to a new scratch directory, removed when the script ends.
make_scratch_dir() {
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
}
