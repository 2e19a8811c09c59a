#!/usr/bin/env bash
# The throw-away PostgreSQL server of the test suite.
#
# usage: pg-server.sh start <state-dir>
#        pg-server.sh stop <state-dir>
#
# start makes a fresh cluster (initdb) in a new temporary directory, owned
# by the postgres user when run as root, and starts it listening only on a
# Unix socket in that directory and on 127.0.0.1 at a free port.  Clients
# on the socket (its directory is private to the cluster's owner) are
# trusted as the superuser "docweave"; over TCP that user needs the
# password made for this run, so other local users cannot log in.  It then
# writes
#   <state-dir>/env       shell lines exporting PGHOST, PGPORT, PGUSER and
#                         PGDATABASE for the server, and defining
#                         pg_fresh_db NAME (drops and creates database NAME,
#                         then exports PGDATABASE=NAME) and pg_sql SQL (runs
#                         SQL there, printing rows unaligned)
#   <state-dir>/conninfo  the libpq connection string of database postgres
#   <state-dir>/tcp-conninfo  the same over 127.0.0.1, with the password
#                         (readable by the test run's user only)
# When no server can be started here (no PostgreSQL 15 binaries, or root
# without a postgres user), start writes the reason to <state-dir>/skip,
# prints it and exits 77.  A watchdog stops the server when the process that
# ran start (ctest) has gone, so an interrupted run leaves nothing behind.
#
# stop stops the server and removes its directory and the state files.
set -u
bin=${DOCWEAVE_PG_BIN:-/usr/lib/postgresql/15/bin}
action=${1:-}
state=${2:-}
[ -n "$action" ] && [ -n "$state" ] || { echo "usage: $0 start|stop <state-dir>" >&2; exit 2; }

# Runs a server program as the user that owns the cluster.
as_owner() {
  if [ "$(id -u)" = 0 ]; then
    (cd / && runuser -u postgres -- "$@")
  else
    "$@"
  fi
}

# Stops the server of cluster directory $1 and removes the directory.
stop_cluster() {
  local dir=$1
  if [ -d "$dir/data" ]; then
    as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1
  fi
  case $dir in /tmp/docweave-pg.*) rm -rf "$dir" ;; esac
}

current_cluster() { cat "$state/dir" 2>/dev/null; }

stop_server() {
  local dir
  dir=$(current_cluster)
  [ -n "$dir" ] && stop_cluster "$dir"
  rm -f "$state/dir" "$state/env" "$state/conninfo" "$state/tcp-conninfo" "$state/skip"
}

skip() {
  mkdir -p "$state"
  echo "$1" > "$state/skip"
  echo "SKIP: $1"
  exit 77
}

port_in_use() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

write_state() {
  local dir=$1 port=$2 password=$3
  echo "$dir" > "$state/dir"
  echo "host=$dir port=$port user=docweave dbname=postgres" > "$state/conninfo"
  (umask 077 && echo "host=127.0.0.1 port=$port user=docweave dbname=postgres password=$password" \
    > "$state/tcp-conninfo")
  cat > "$state/env" <<EOF
export PGHOST='$dir' PGPORT=$port PGUSER=docweave PGDATABASE=postgres PGCONNECT_TIMEOUT=10
unset PGPASSWORD PGSERVICE PGOPTIONS
export DOCWEAVE_PSQL='$bin/psql'
# Runs SQL on the current PGDATABASE, printing rows unaligned.
pg_sql() { '$bin/psql' -AtqX -v ON_ERROR_STOP=1 -c "\$1"; }
pg_fresh_db() {
  '$bin/psql' -qX -v ON_ERROR_STOP=1 -d postgres \\
    -c "DROP DATABASE IF EXISTS \\"\$1\\" WITH (FORCE)" -c "CREATE DATABASE \\"\$1\\"" >/dev/null \\
    && export PGDATABASE=\$1
}
EOF
}

# Waits until the process that started cluster $2 has ended, then stops
# that cluster (and clears the state when it is still the current one).
watch() {
  local parent=$1 dir=$2 started=$SECONDS
  while kill -0 "$parent" 2>/dev/null && [ "$(current_cluster)" = "$dir" ]; do
    # Never outlive a test run by more than a few hours.
    [ $((SECONDS - started)) -gt 10800 ] && break
    sleep 2
  done
  if [ "$(current_cluster)" = "$dir" ]; then stop_server; else stop_cluster "$dir"; fi
}

start_server() {
  [ -x "$bin/initdb" ] && [ -x "$bin/pg_ctl" ] && [ -x "$bin/postgres" ] ||
    skip "no PostgreSQL 15 server binaries in $bin"
  if [ "$(id -u)" = 0 ]; then
    id postgres >/dev/null 2>&1 || skip "running as root and there is no postgres user"
  fi
  mkdir -p "$state"
  stop_server
  local dir
  dir=$(mktemp -d /tmp/docweave-pg.XXXXXX) || exit 1
  local password
  password=$(od -An -tx1 -N16 /dev/urandom | tr -d ' \n')
  (umask 077 && echo "$password" > "$dir/pwfile")
  [ "$(id -u)" = 0 ] && chown -R postgres: "$dir"
  if ! as_owner "$bin/initdb" -D "$dir/data" --auth-local=trust --auth-host=scram-sha-256 \
      --pwfile="$dir/pwfile" -U docweave -E UTF8 --locale=C \
      --no-sync >"$dir/initdb.log" 2>&1; then
    echo "initdb failed:"; cat "$dir/initdb.log"; rm -rf "$dir"; exit 1
  fi
  rm -f "$dir/pwfile"
  local try port
  for try in 1 2 3 4 5 6 7 8; do
    port=$((20000 + RANDOM % 40000))
    port_in_use "$port" && continue
    if as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
        -o "-c listen_addresses=127.0.0.1 -c port=$port -c unix_socket_directories=$dir \
            -c fsync=off -c synchronous_commit=off -c full_page_writes=off \
            -c max_connections=200" start >/dev/null 2>&1; then
      write_state "$dir" "$port" "$password"
      echo "PostgreSQL test server on port $port, socket directory $dir"
      setsid bash "$0" watch "$state" "$PPID" "$dir" </dev/null >/dev/null 2>&1 &
      exit 0
    fi
    grep -q "could not bind\|could not create listen socket\|already in use" \
      "$dir/server.log" 2>/dev/null || break
  done
  echo "PostgreSQL test server did not start:"; cat "$dir/server.log" 2>/dev/null
  rm -rf "$dir"
  exit 1
}

case $action in
  start) start_server ;;
  stop) stop_server ;;
  watch) watch "${3:?parent pid}" "${4:?cluster directory}" ;;
  *) echo "usage: $0 start|stop <state-dir>" >&2; exit 2 ;;
esac
