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

# The median of the numbers on standard input, one a line.
median() {
  sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# Writes $1 rows of six mixed fields (integers, reals, short texts) twice:
# as RESULT lines to file $2 and as values separated by $4 to file $3, the
# form a reference loader reads.
make_result_rows() {
  awk -v n="$1" -v logfile="$2" -v table="$3" -v sep="$4" 'BEGIN {
    split("alpha beta gamma delta epsilon zeta eta theta", word, " ")
    split("node1 node2 node3 node4", host, " ")
    for (i = 1; i <= n; i++) {
      run = i % 97; t = (i * 7919 % 100000) / 1000.0; rate = i * 0.125
      w = word[i % 8 + 1]; h = host[i % 4 + 1]
      printf "RESULT id=%d run=%d time=%.3f rate=%.3f name=%s host=%s\n", i, run, t, rate, w, h > logfile
      printf "%d%s%d%s%.3f%s%.3f%s%s%s%s\n", i, sep, run, sep, t, sep, rate, sep, w, sep, h > table
    }
  }'
}
