#!/bin/bash
# Starts the stand-in of the maker's file server (nginx, HTTPS with byte ranges) under DIR on
# 127.0.0.1:PORT, serving ROOT, with a certificate for localhost and 127.0.0.1 signed by the CA
# (PEM certificate and key; tools/devca's or a test's own). It runs in the foreground until it
# gets SIGTERM or SIGINT. When ready it leaves in DIR:
#   nginx.conf, server.pem, server.key, error.log, access.log, nginx.pid
#   ca.pem, port          the CA's certificate and the port (for tools/netcall --files DIR)
#   ready                 written last
set -u
dir=${1:?usage: fileserver.sh DIR PORT ROOT CA.pem CA.key}
port=${2:?port}
root=${3:?root}
ca=${4:?CA certificate}
cakey=${5:?CA key}
here=$(cd "$(dirname "$0")" && pwd)
deadline=${QUENDLE_SERVERS_DEADLINE:-60}
mkdir -p "$dir/tmp" || exit 1
dir=$(cd "$dir" && pwd)
root=$(cd "$root" && pwd) || exit 1
nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)
[ -x "$nginx_bin" ] || { echo "fileserver.sh: no nginx (package nginx-light)" >&2; exit 1; }
rm -f "$dir/ready"

openssl req -newkey rsa:2048 -sha256 -nodes -subj "/CN=localhost" -keyout "$dir/server.key" \
  -out "$dir/server.csr" >/dev/null 2>&1 || { echo "fileserver.sh: no server key" >&2; exit 1; }
printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\nbasicConstraints=CA:FALSE\n' >"$dir/server.ext"
openssl x509 -req -in "$dir/server.csr" -CA "$ca" -CAkey "$cakey" -CAcreateserial \
  -CAserial "$dir/ca.srl" -days 30 -sha256 -extfile "$dir/server.ext" -out "$dir/server.pem" \
  >/dev/null 2>&1 || { echo "fileserver.sh: no server certificate" >&2; exit 1; }

sed -e "s|@DIR@|$dir|g" -e "s|@PORT@|$port|g" -e "s|@ROOT@|$root|g" -e "s|@USER@|$(id -un)|g" \
  "$here/nginx.conf.in" >"$dir/nginx.conf"
"$nginx_bin" -p "$dir" -c "$dir/nginx.conf" -e "$dir/error.log" &
pid=$!
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; exit 0' TERM INT
start=$SECONDS
until (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do
  kill -0 "$pid" 2>/dev/null || { echo "fileserver.sh: nginx ended: $(tail -n 2 "$dir/error.log")" >&2; exit 1; }
  [ $((SECONDS - start)) -ge "$deadline" ] && { echo "fileserver.sh: nginx not ready" >&2; kill "$pid"; exit 1; }
  sleep 0.1
done
cp "$ca" "$dir/ca.pem"
echo "$port" >"$dir/port"
echo ready >"$dir/ready"
echo "fileserver.sh: nginx on 127.0.0.1:$port serving $root"
wait "$pid"
