#!/usr/bin/env bash
# tools/setup.sh run   install the packages, build the game and its tools, and open the game in a window
#                      on the bundled data tree
# tools/setup.sh test  install the packages, build with AddressSanitizer and UBSan and pass the tests,
#                      pass the tests that run threads under ThreadSanitizer, then fuzz every target
# tools/setup.sh tsan  only the ThreadSanitizer part
# tools/setup.sh deps  only install the packages of tools/packages.txt
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
jobs=${QUENDLE_JOBS:-$(nproc 2>/dev/null || echo 4)}  # QUENDLE_JOBS: a shared machine's share

deps() {
  local want missing=()
  mapfile -t want < <(grep -v '^\s*#' tools/packages.txt | grep -v '^\s*$')
  for p in "${want[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  # A fresh image holds no package indexes (only lock, partial and auxfiles): update first.
  if ! compgen -G "/var/lib/apt/lists/*_Packages*" >/dev/null; then
    $sudo apt-get update
  fi
  if ! DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"; then
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
  fi
}

build() {  # build DIR [cmake options...] [-- targets...]
  local dir=$1; shift
  local opts=() targets=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do opts+=("$1"); shift; done
  [ $# -gt 0 ] && shift && targets=(--target "$@")
  cmake -S . -B "$dir" -G Ninja "${opts[@]}" >/dev/null
  cmake --build "$dir" -j "$jobs" "${targets[@]}"
}

# The command on the display there is, or on an X server of its own. The server takes a free
# display number itself and tells it once it accepts connections (-displayfd), so servers that
# other test runs on the machine start at the same moment never collide on one. -noreset: an X
# server resets when its last client leaves, and a test that connects during the reset fails to
# open the display (seen with one connection closed right before the next).
with_display() {
  if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then "$@"; return; fi
  local fifo server number rc=0
  fifo=$(mktemp -u /tmp/quendle-display.XXXXXX)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
  server=$!
  read -r -t 60 number <"$fifo" || true
  rm -f "$fifo"
  if [ -z "$number" ]; then
    kill "$server" 2>/dev/null || true
    echo "with_display: Xvfb did not start" >&2
    return 1
  fi
  DISPLAY=":$number" "$@" || rc=$?
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  return $rc
}

# What the run needs: the game, its data tree and the tools a person runs beside it (no tests,
# no benchmarks).
run_targets=(quendle datatree usbboardsim jammasim cardsim audcheck qdatatool vidclip xkeys qgateway netcall cablink)

# What `run` started, for its traps: the board and card reader simulators, the stand-in servers
# and the game.
run_sim=""
run_card=""
run_srv=""
run_files=""
run_game=""

# The maker's file server for the run: nginx (tests/support/fileserver.sh) under build/files on a
# free port, its certificate signed by the development CA, serving one ad folder
# ("/ORDWYN/ad_files/1001": a manifest and one TGA picture). Its port goes to files_port; empty
# when it cannot start (no nginx, say), and the tree's own file servers stand.
files_port=""
run_file_server() {
  local dir="$here/build/files" www="$here/build/files/www" ad="/ORDWYN/ad_files/1001"
  local image="ad1001.tga" sha
  mkdir -p "$www$ad"
  # A 64 x 64 picture of one colour, uncompressed 24-bit TGA.
  { printf '\0\0\2\0\0\0\0\0\0\0\0\0\x40\0\x40\0\x18\0'
    for _ in $(seq 4096); do printf '\x30\x90\xe0'; done; } >"$www$ad/$image"
  sha=$(sha1sum "$www$ad/$image" | cut -d' ' -f1)
  printf '%s,%s,/ordwynuser/ads,%s,0,%s\n' "$image" "$ad" "$(stat -c %s "$www$ad/$image")" "$sha" \
    >"$dir/manifest"
  gzip -9 -n -c "$dir/manifest" >"$www$ad/manifest.gz"
  sha1sum "$dir/manifest" | cut -d' ' -f1 >"$www$ad/manifest.sha"
  echo '<html><body>Quendle files</body></html>' >"$www/index.html"
  local try p
  for try in 1 2 3 4 5; do
    p=$((20000 + RANDOM % 20000))
    rm -f "$dir/srv/ready"
    tests/support/fileserver.sh "$dir/srv" "$p" "$www" build/devca/ca.crt build/devca/ca.key \
      >"$dir/files.log" 2>&1 &
    run_files=$!
    until [ -s "$dir/srv/ready" ] || ! kill -0 "$run_files" 2>/dev/null; do sleep 0.2; done
    if [ -s "$dir/srv/ready" ]; then
      files_port=$p
      echo "setup.sh: the file servers are the stand-in nginx on 127.0.0.1:$p (a folder:" \
        "build/tools/netcall/netcall --files $dir/srv --download $ad)"
      return 0
    fi
    wait "$run_files" 2>/dev/null || true
    run_files=""
  done
  echo "setup.sh: the stand-in file server did not start: $(tail -n 1 "$dir/files.log")" >&2
}

# The maker's database service for the run: the stand-ins of tests/support/servers.sh under
# build/servers (MariaDB and the TLS gateway, its certificate signed by the development CA that
# the data tree's certificates are), unless they already run there; the run tree's servers file
# then names the gateway for every region. When they cannot start (no MariaDB, say), the reason
# is logged, the tree's own servers file stands and the game runs offline.
run_servers() {
  local dir="$here/build/servers" tree="$here/data/ordwyndata/econf/servers.txt"
  local econf="$QUENDLE_ROOT/q7/ordwyndata/econf/servers.txt" keys=() port=""
  [ -f "$here/data/ordwyndata/keys/cryptkeys.txt" ] && keys=(--keys "$here/data/ordwyndata/keys/cryptkeys.txt")
  mkdir -p "$dir"
  if [ -s "$dir/ready" ] && [ -s "$dir/pids" ] && kill -0 "$(cut -d' ' -f1 "$dir/pids")" 2>/dev/null; then
    echo "setup.sh: the stand-in servers already run under $dir"
  else
    rm -f "$dir/ready"
    cp build/devca/ca.crt "$dir/ca.pem" && cp build/devca/ca.key "$dir/ca.key"
    QUENDLE_GATEWAY="$here/build/tests/qgateway" QUENDLE_SERVERS_DEADLINE=60 \
      tests/support/servers.sh "$dir" >"$dir/servers.log" 2>&1 &
    run_srv=$!
    until [ -s "$dir/ready" ] || ! kill -0 "$run_srv" 2>/dev/null; do sleep 0.2; done
    if [ ! -s "$dir/ready" ]; then
      echo "setup.sh: the stand-in servers did not start: $(tail -n 1 "$dir/servers.log"); the game runs offline" >&2
      wait "$run_srv" 2>/dev/null || true
      run_srv=""
    fi
  fi
  [ -s "$dir/ready" ] && port=$(cat "$dir/gateway.port")
  run_file_server
  local text
  text=$(mktemp)
  if [ -n "$port" ]; then
    for r in US AU CA UK; do
      printf '%s_games_host=127.0.0.1\n%s_games_port=%s\n' "$r" "$r" "$port"
    done >"$text"
    echo "setup.sh: the games servers are the stand-in gateway on 127.0.0.1:$port (pay rows:" \
      "mariadb --no-defaults -uroot --socket=$dir/mysql.sock quendle -e 'SELECT * FROM pay_info')"
  else
    grep '_games_' "$tree" >"$text"
  fi
  if [ -n "$files_port" ]; then
    for r in US AU CA UK; do
      printf '%s_files_host=127.0.0.1\n%s_files_port=%s\n' "$r" "$r" "$files_port"
    done >>"$text"
  else
    grep '_files_' "$tree" >>"$text"
  fi
  ./build/tools/qdatatool/qdatatool encipher "$text" "$econf" "${keys[@]}" >/dev/null
  rm -f "$text"
}

# Ends what the run started, the game first (asked with SIGTERM, which it obeys with its shutdown
# chain), then the simulator; a simulator left behind would keep answering on the root's line.
run_end() {
  if [ -n "$run_game" ]; then
    kill -TERM "$run_game" 2>/dev/null || true
    wait "$run_game" 2>/dev/null || true
    run_game=""
  fi
  if [ -n "$run_sim" ]; then
    kill -TERM "$run_sim" 2>/dev/null || true
    wait "$run_sim" 2>/dev/null || true
    run_sim=""
  fi
  if [ -n "$run_card" ]; then
    kill -TERM "$run_card" 2>/dev/null || true
    wait "$run_card" 2>/dev/null || true
    run_card=""
  fi
  if [ -n "$run_srv" ]; then
    kill -TERM "$run_srv" 2>/dev/null || true
    wait "$run_srv" 2>/dev/null || true
    run_srv=""
  fi
  if [ -n "$run_files" ]; then
    kill -TERM "$run_files" 2>/dev/null || true
    wait "$run_files" 2>/dev/null || true
    run_files=""
  fi
}

# The USB HID card reader: the simulated one (tools/cardsim), unless one already listens on the
# root's bus. It swipes a card for each line written to the named pipe ROOT/dev/cardsim.in, and
# none until then. It holds the pipe open for writing too, so a writer closing it is no end.
run_card_reader() {
  local socket="$QUENDLE_ROOT/dev/usbsim/0C04-01C0" swipes="$QUENDLE_ROOT/dev/cardsim.in"
  if [ -S "$socket" ] && ss -xlH 2>/dev/null | grep -qF " $socket "; then
    echo "setup.sh: a card reader already listens on $socket"
    return 0
  fi
  [ -p "$swipes" ] || { rm -f "$swipes"; mkfifo "$swipes"; }
  ./build/tools/boardsim/cardsim "$QUENDLE_ROOT" <>"$swipes" &
  run_card=$!
  # The game opens the reader at its start only: it starts once the reader is on the bus.
  for _ in $(seq 100); do
    [ -S "$socket" ] && break
    kill -0 "$run_card" 2>/dev/null || break
    sleep 0.1
  done
  echo "setup.sh: a card swipe: echo operator > $swipes (tools/boardsim/cardsim.cpp has the lines)"
}

run() {
  # Every way out ends the children: a signal (exit status 128 + its number), a failed step or
  # the game's end.
  trap run_end EXIT
  trap 'run_end; exit 129' HUP
  trap 'run_end; exit 130' INT
  trap 'run_end; exit 143' TERM
  deps
  build build -- "${run_targets[@]}"
  export QUENDLE_ROOT="$here/build/root"
  run_servers
  # No sound card: the mixed sound goes to build/sound-out.wav instead.
  if [ -z "${ALSA_CONFIG_PATH:-}" ] && ! grep -qs '^ *[0-9]' /proc/asound/cards; then
    export ALSA_CONFIG_PATH="$here/tools/alsa-sound-out.conf"
  fi
  # The USB I/O board: the simulated one, unless a simulator already runs (tools/usbboardsim) or
  # the JAMMA board's simulator does (tools/jammasim links its line as dev/ttyS0), which then
  # pays the tickets.
  # The linked-cabinet channel on 127.0.0.1, so that tools/cablink can play the other cabinet
  # (a setting of one's own is kept).
  if [ ! -e "$QUENDLE_ROOT/ordwynsys/dipsw/cablink" ]; then
    mkdir -p "$QUENDLE_ROOT/ordwynsys/dipsw"
    echo "127.0.0.1 10001 10000" > "$QUENDLE_ROOT/ordwynsys/dipsw/cablink"
  fi
  mkdir -p "$QUENDLE_ROOT/dev/usbsim"
  if [ -L "$QUENDLE_ROOT/dev/ttyS0" ] && [ -e "$QUENDLE_ROOT/dev/ttyS0" ]; then
    :
  elif ! ./build/tools/usbboardsim/usbboardsim "$QUENDLE_ROOT" --probe; then
    ./build/tools/usbboardsim/usbboardsim "$QUENDLE_ROOT" --quiet &
    run_sim=$!
    # The game looks for the board at its start only: it starts once the simulator answers.
    for _ in $(seq 100); do
      ./build/tools/usbboardsim/usbboardsim "$QUENDLE_ROOT" --probe && break
      kill -0 "$run_sim" 2>/dev/null || break
      sleep 0.1
    done
  fi
  run_card_reader
  local rc=0
  # The portrait screen mode that fits a 1920x1080 display, upright; a mode given after it wins.
  # In the background with the terminal as its input, and waited for: a signal to this script
  # runs its trap at once instead of after the game's end.
  ./build/quendle -ws -r384x683 "$@" <&0 &
  run_game=$!
  wait "$run_game" || rc=$?
  run_game=""
  run_end
  return $rc
}

fuzz() {  # every fuzz target for a bounded time, side by side; any finding fails
  local secs=${QUENDLE_FUZZ_SECONDS:-20}
  # What a target's log keeps: its last bytes, where a finding's report is (a target that prints
  # on every input would otherwise fill the disk).
  local keep=${QUENDLE_FUZZ_LOG_BYTES:-262144}
  CC=clang CXX=clang++ build build-fuzz -DQUENDLE_FUZZ=ON -DQUENDLE_TESTS=OFF -DQUENDLE_BENCH=OFF
  local t name pids=() names=() failed=0
  for t in build-fuzz/fuzz/fuzz_*; do
    [ -x "$t" ] || continue
    name=$(basename "$t")
    # Absolute paths: a target may change its working folder to a private one.
    local seeds="$PWD/fuzz/corpus/${name#fuzz_}" out="$PWD/build-fuzz"
    mkdir -p "$out/corpus-$name"
    echo "fuzzing $name for ${secs}s"
    # The engine's own prints to standard output and error are closed off (libFuzzer keeps its
    # own and the sanitizers' reports on a copy of standard error), and what is left goes through
    # a bounded tail. pipefail: the subshell fails when the target does.
    ( set -o pipefail
      ASAN_OPTIONS=detect_leaks=1 "$t" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 \
        -close_fd_mask=3 -artifact_prefix="$out/$name-" "$out/corpus-$name" \
        $( [ -d "$seeds" ] && echo "$seeds" ) 2>&1 | tail -c "$keep" >"build-fuzz/$name.log" ) &
    pids+=($!); names+=("$name")
  done
  [ ${#pids[@]} -gt 0 ] || { echo "no fuzz targets yet"; return 0; }
  for i in "${!pids[@]}"; do
    if ! wait "${pids[$i]}"; then
      tail -40 "build-fuzz/${names[$i]}.log"
      echo "fuzz target ${names[$i]} found a fault"
      failed=1
    fi
  done
  [ $failed -eq 0 ] && echo "fuzzing: ${#pids[@]} targets, no findings"
  return $failed
}

tsan() {  # the tests labelled "threads", in a build of their own with ThreadSanitizer
  # Unoptimised: it builds in about 60% of the time, and the checker sees every access either way.
  build build-tsan -DQUENDLE_TSAN=ON -DQUENDLE_BENCH=OFF -DQUENDLE_FUZZ=OFF -DCMAKE_BUILD_TYPE=Debug \
    -- quendle_thread_tests
  # The suppressions name only the software GL driver and its libraries: their threads are not
  # instrumented.
  (cd build-tsan && TSAN_OPTIONS=${TSAN_OPTIONS:-suppressions=$here/tests/support/tsan.supp} \
    with_display ctest --output-on-failure -j "$jobs" --timeout 300 -L threads)
}

test() {
  deps
  build build-test -DQUENDLE_SANITIZE=ON -DQUENDLE_BENCH=ON
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/tests/support/lsan.supp}
  (cd build-test && with_display ctest --output-on-failure -j "$jobs" --timeout 300)
  tsan
  if [ "${QUENDLE_SKIP_FUZZ:-0}" != 1 ]; then fuzz; fi
}

case "${1:-}" in
  run) shift; run "$@" ;;
  test) test ;;
  tsan) deps; tsan ;;
  deps) deps ;;
  fuzz) deps; fuzz ;;
  *) echo "usage: tools/setup.sh run|test|tsan|deps|fuzz" >&2; exit 2 ;;
esac
