#!/usr/bin/env bash
# tools/measure-frame.sh [-n RUNS] [-s SECONDS] DIR...
#
# The game's figures on this machine: each DIR is a build folder (its quendle and tools, and its
# data tree under root/) or a copy of one. For every run and every DIR in turn (so that the load
# of the machine falls on all of them alike) the game starts on a fresh root under its own Xvfb,
# at 640x480 with a fixed 16 ms frame step, the simulated USB board and the null sound device;
# the script keys in a paid game once attract has played a while. Per run it prints:
#   start    ms from exec to the first frame drawn after the start-up console's last line (the
#            attract loop's first frame: the start-up update check's notice, then the coin page)
#   coin     ms from exec to the first frame drawn after the attract loop started the coin page
#   attract  main-thread CPU per frame (us) and frames a second over SECONDS of attract
#   game     the same over SECONDS of a game (blocks dropping)
#   peak     the process's peak RSS (VmHWM, MB) at the end of the game window
# and from the start-up's moments that the game stamps (g_startStamps, read out of the process):
#   line1    ms from exec to the console's first line on the screen
#   lineN    ms from exec to the console's last line on the screen
#   check    ms the start-up update check held the attract loop (its server wait and its notice)
#   after    ms from the check's end to the coin page's first frame
#   lesschk  coin less check: everything from exec to the coin page but the check's hold
# ("-" for a build without the stamps).
# and at the end the median of every figure per DIR, side by side. With -m each run also prints
# tools/memory-breakdown.sh's split of the resident pages at their sampled peak.
#
# The main thread's CPU time comes from /proc/PID/task/PID/schedstat, the frames from the game's
# own frame counter read out of /proc/PID/mem (the process is never stopped), so a Release build
# with its symbols (not stripped) is needed: cmake -DCMAKE_BUILD_TYPE=Release -DQUENDLE_SANITIZE=OFF.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
runs=3
secs=10
mem=0
while getopts "n:s:m" opt; do
  case $opt in
    n) runs=$OPTARG ;;
    s) secs=$OPTARG ;;
    m) mem=1 ;;
    *) echo "usage: $0 [-n RUNS] [-s SECONDS] [-m] DIR..." >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ $# -ge 1 ] || { echo "usage: $0 [-n RUNS] [-s SECONDS] [-m] DIR..." >&2; exit 2; }
dirs=()
for d in "$@"; do
  d=$(cd "$d" && pwd)
  for f in quendle tools/usbboardsim/usbboardsim tools/xkeys/xkeys root/q7/ordwyndata; do
    [ -e "$d/$f" ] || { echo "$d: no $f" >&2; exit 2; }
  done
  [ -n "$(nm "$d/quendle" 2>/dev/null | awk '/g_frames/ {print $1; exit}')" ] || { echo "$d/quendle: no symbols (stripped?)" >&2; exit 2; }
  dirs+=("$d")
done

work=$(mktemp -d /tmp/quendle-measure-XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# The frame counter of process $1 of binary $2 (the address of its counter in $3).
frames() { dd if=/proc/$1/mem bs=1 skip=$3 count=4 2>/dev/null | od -An -tu4 | tr -d ' '; }
# The start-up stamps of process $1 at address $2: four wall-clock ns values on one line.
stamps() { dd if=/proc/$1/mem bs=1 skip=$2 count=32 2>/dev/null | od -An -tu8 -w32; }
# start-up figures T0 COIN STAMPS...: "line1 lineN check after lesschk" in ms ("-" without stamps)
stamp_figures() {
  awk -v t0="$1" -v coin="$2" -v s1="$3" -v s2="$4" -v s3="$5" -v s4="$6" 'BEGIN {
    if (s1 == "" || s1 == 0 || s4 == 0 || coin < 0) { print "- - - - -"; exit }
    ms = 1000000; hold = (s4 - s3) / ms
    printf "%d %d %d %d %d\n", s1 / ms - t0, s2 / ms - t0, hold, coin - (s4 / ms - t0), coin - hold }'
}
cpu_ns() { awk '{print $1}' /proc/$1/task/$1/schedstat; }

wait_log() {  # wait_log LOG PID REGEX MS: 0 once the log holds REGEX, 1 after MS or when PID ended
  local end=$(( $(now_ms) + $4 ))
  while [ "$(now_ms)" -lt $end ]; do
    grep -qE "$3" "$1" 2>/dev/null && return 0
    kill -0 "$2" 2>/dev/null || return 1
    sleep 0.003
  done
  return 1
}

window() {  # window PID ADDR: "us-per-frame fps" over $secs seconds
  local f0 c0 t0 f1 c1 t1
  f0=$(frames "$1" x "$2"); c0=$(cpu_ns "$1"); t0=$(date +%s%N)
  sleep "$secs"
  f1=$(frames "$1" x "$2"); c1=$(cpu_ns "$1"); t1=$(date +%s%N)
  local n=$((f1 - f0))
  [ $n -gt 0 ] || { echo "0 0"; return; }
  awk -v c=$((c1 - c0)) -v n=$n -v t=$((t1 - t0)) 'BEGIN { printf "%d %.1f\n", c / n / 1000, n * 1e9 / t }'
}

measure() {  # measure DIR INDEX: one line "start coin attract-us attract-fps game-us game-fps peak-MB"
  local d=$1 root="$work/root$2"
  rm -rf "$root"; mkdir -p "$root/dev/usbsim"
  ln -s "$d/root/q7" "$root/q7"
  exec 3< <(Xvfb -displayfd 1 -screen 0 1400x1400x24 -nolisten tcp -noreset 2>/dev/null)
  local xpid=$!
  pids+=("$xpid")
  local num; read -r -t 30 num <&3 || { echo "Xvfb did not start" >&2; return 1; }
  exec 3<&-
  local display=":$num"
  "$d/tools/usbboardsim/usbboardsim" "$root" --quiet >/dev/null 2>&1 &
  local sim=$!
  pids+=("$sim")
  for _ in $(seq 100); do "$d/tools/usbboardsim/usbboardsim" "$root" --probe >/dev/null 2>&1 && break; sleep 0.1; done
  local log="$root/ordwynuser/log/syslog_tz5.txt" t0
  t0=$(now_ms)
  QUENDLE_ROOT=$root DISPLAY=$display ALSA_CONFIG_PATH=$here/tests/support/alsa-null.conf \
    "$d/quendle" -ws -r640x480 -f16 >"$work/out$2.txt" 2>&1 &
  local q=$!
  pids+=("$q")
  local sampler=""
  if [ $mem = 1 ]; then
    "$here/tools/memory-breakdown.sh" $q >"$work/mem$2.txt" 2>/dev/null &
    sampler=$!
    pids+=("$sampler")
  fi
  local base off addr soff saddr=""
  for _ in $(seq 1000); do grep -q "$d/quendle" /proc/$q/maps 2>/dev/null && break; sleep 0.001; done
  base=$(grep -m1 "$d/quendle" /proc/$q/maps | cut -d- -f1)
  off=$(nm "$d/quendle" | awk '/g_frames/ {print $1; exit}')
  addr=$((0x$base + 0x$off))
  soff=$(nm "$d/quendle" | awk '$3 == "g_startStamps" {print $1; exit}')
  [ -z "$soff" ] || saddr=$((0x$base + 0x$soff))
  local start=-1 coin=-1 f
  if wait_log "$log" $q "the game is running" 30000; then
    f=$(frames $q x $addr)
    while [ "$(frames $q x $addr)" -lt $((f + 1)) ]; do sleep 0.001; done
    start=$(( $(now_ms) - t0 ))
  fi
  if wait_log "$log" $q "plays coinpage" 30000; then
    # The page is drawn in the frame after the one whose processes started it: wait for the
    # counter to pass that frame.
    f=$(frames $q x $addr)
    while [ "$(frames $q x $addr)" -lt $((f + 2)) ]; do sleep 0.001; done
    coin=$(( $(now_ms) - t0 ))
  fi
  local marks="- - - - -"
  [ -z "$saddr" ] || marks=$(stamp_figures $t0 $coin $(stamps $q $saddr))
  # Attract past its first scenes' loads, then a paid game: four coins and start.
  wait_log "$log" $q "plays ateasytoplay|plays ordwynqn" 60000 || true
  local attract game peak
  attract=$(window $q $addr)
  DISPLAY=$display "$d/tools/xkeys/xkeys" 1111 s >/dev/null 2>&1 || true
  wait_log "$log" $q "starts a game" 30000 || true
  sleep 3  # the game's first blocks
  game=$(window $q $addr)
  peak=$(awk '/VmHWM/ {printf "%d", $2 / 1024}' /proc/$q/status)
  kill $q $sim $xpid 2>/dev/null || true
  wait $q $sim $xpid 2>/dev/null || true
  if [ -n "$sampler" ]; then
    wait $sampler 2>/dev/null || true
    sed 's/^/    /' "$work/mem$2.txt" >&2
  fi
  echo "$start $coin $attract $game $peak $marks"
}

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else print v[int((NR + 1) / 2)] }'; }

format="%-40s %8s %8s %10s %8s %10s %8s %8s %8s %8s %8s %8s %10s\n"
printf "$format" build start_ms coin_ms attract_us fps game_us fps peak_MB line1_ms lineN_ms check_ms after_ms lesschk_ms
for r in $(seq "$runs"); do
  for i in "${!dirs[@]}"; do
    line=$(measure "${dirs[$i]}" "$i")
    echo "$line" >>"$work/figures$i"
    printf "$format" "run $r: ${dirs[$i]}" $line
  done
done
echo "medians of $runs runs:"
for i in "${!dirs[@]}"; do
  row=()
  for c in $(seq 12); do row+=("$(awk -v c=$c '{print $c}' "$work/figures$i" | median)"); done
  printf "$format" "${dirs[$i]}" "${row[@]}"
done
