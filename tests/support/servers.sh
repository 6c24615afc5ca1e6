#!/bin/bash
# Starts the stand-ins of the maker's database service under DIR and keeps them running until it
# gets SIGTERM or SIGINT, then stops them: a MariaDB on a socket only (no network), loaded with
# the schema, procedures and seed rows of tests/support/db, and the TLS gateway on a free port of
# 127.0.0.1. When ready it leaves in DIR:
#   ca.pem                the CA the gateway's certificate is signed by (made when absent)
#   gateway.port          the gateway's port
#   gateway.log           one line per call
#   pids                  this script's, the database's and the gateway's process ids
#   ready                 written last
# The gateway binary is $QUENDLE_GATEWAY, else the first build folder's tests/qgateway.
set -u
dir=${1:?usage: servers.sh DIR}
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
mkdir -p "$dir" || exit 1
dir=$(cd "$dir" && pwd)
deadline=${QUENDLE_SERVERS_DEADLINE:-240}
me=$(id -un)
sock="$dir/mysql.sock"
db_pid=""
gw_pid=""

stop() {
  [ -n "$gw_pid" ] && kill "$gw_pid" 2>/dev/null
  [ -n "$db_pid" ] && kill "$db_pid" 2>/dev/null
  [ -n "$gw_pid" ] && wait "$gw_pid" 2>/dev/null
  [ -n "$db_pid" ] && wait "$db_pid" 2>/dev/null
  gw_pid=""
  db_pid=""
}
trap 'stop; exit 0' TERM INT
trap 'stop' EXIT

fail() {
  echo "servers.sh: $*" >&2
  exit 1
}

# Polls a command until it succeeds or the deadline passes.
wait_for() {
  local what=$1
  shift
  local start=$SECONDS
  until "$@" >/dev/null 2>&1; do
    [ $((SECONDS - start)) -ge "$deadline" ] && fail "$what not ready after ${deadline}s"
    for p in $db_pid $gw_pid; do
      kill -0 "$p" 2>/dev/null || fail "$what ended before it was ready (see $dir)"
    done
    sleep 0.2
  done
}

gateway=${QUENDLE_GATEWAY:-}
if [ -z "$gateway" ]; then
  for b in "$repo"/build-test "$repo"/build "$repo"/build-*; do
    [ -x "$b/tests/qgateway" ] && gateway="$b/tests/qgateway" && break
  done
fi
[ -x "$gateway" ] || fail "no gateway binary (set QUENDLE_GATEWAY)"

# The database.
rm -rf "$dir/db" "$dir/tmp"
mkdir -p "$dir/db" "$dir/tmp"
# A temporary folder of its own: installs side by side would meet in /tmp's temporary tables.
TMPDIR="$dir/tmp" mariadb-install-db --no-defaults --user="$me" --datadir="$dir/db" --tmpdir="$dir/tmp" \
  --auth-root-authentication-method=normal --skip-test-db >"$dir/install.log" 2>&1 ||
  fail "mariadb-install-db failed: $(tail -n 3 "$dir/install.log" | tr '\n' ' ')"
mariadbd --no-defaults --user="$me" --datadir="$dir/db" --tmpdir="$dir/tmp" --socket="$sock" \
  --skip-networking --pid-file="$dir/mariadbd.pid" --log-error="$dir/mariadbd.err" \
  --innodb-buffer-pool-size=16M --innodb-log-file-size=8M --innodb-use-native-aio=0 \
  --skip-log-bin >/dev/null 2>&1 &
db_pid=$!
sql() { mariadb --no-defaults -uroot --socket="$sock" "$@"; }
wait_for "mariadbd" mariadb-admin --no-defaults -uroot --socket="$sock" ping
for f in schema procedures seed; do
  sql <"$here/db/$f.sql" || fail "loading $f.sql failed"
done
# The gateway's account may only run the procedures; its password never appears on a command line.
umask 077
openssl rand -hex 16 >"$dir/gateway.pw" || fail "no password"
pw=$(cat "$dir/gateway.pw")
sql <<EOF || fail "creating the gateway's account failed"
CREATE USER 'qgate'@'localhost' IDENTIFIED BY '$pw';
GRANT EXECUTE ON quendle.* TO 'qgate'@'localhost';
EOF
umask 022

# The gateway's certificate, from a CA of this folder unless one was left here.
if [ ! -s "$dir/ca.pem" ] || [ ! -s "$dir/ca.key" ]; then
  openssl req -x509 -newkey rsa:2048 -sha256 -days 30 -nodes -subj "/CN=Quendle test CA" \
    -keyout "$dir/ca.key" -out "$dir/ca.pem" >/dev/null 2>&1 || fail "no CA"
fi
openssl req -newkey rsa:2048 -sha256 -nodes -subj "/CN=localhost" -keyout "$dir/server.key" \
  -out "$dir/server.csr" >/dev/null 2>&1 || fail "no server key"
printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\nbasicConstraints=CA:FALSE\n' >"$dir/server.ext"
openssl x509 -req -in "$dir/server.csr" -CA "$dir/ca.pem" -CAkey "$dir/ca.key" -CAcreateserial \
  -days 30 -sha256 -extfile "$dir/server.ext" -out "$dir/server.pem" >/dev/null 2>&1 || fail "no server certificate"

rm -f "$dir/gateway.port" "$dir/ready"
"$gateway" --cert "$dir/server.pem" --key "$dir/server.key" --socket "$sock" --user qgate \
  --password-file "$dir/gateway.pw" --database quendle --log "$dir/gateway.log" \
  --port-file "$dir/gateway.port" 2>"$dir/gateway.err" &
gw_pid=$!
wait_for "the gateway" test -s "$dir/gateway.port"
echo "$$ $db_pid $gw_pid" >"$dir/pids"
echo "ready" >"$dir/ready"
echo "servers.sh: gateway on 127.0.0.1:$(cat "$dir/gateway.port"), CA $dir/ca.pem"
# Stays until told to stop; a server that ends on its own ends the rest.
wait -n "$db_pid" "$gw_pid"
fail "a server ended on its own"
