#!/usr/bin/env bash
# make-wavs.sh LIST OUTDIR: makes every WAV of LIST (see its header) in OUTDIR with sox and
# espeak-ng: 16-bit, 44100 Hz, each normalised to a peak of -20 dBFS.
set -euo pipefail
list=$1; out=$2
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fmt=(-r 44100 -b 16)

finish() {  # finish OUT PIECES...: joins the pieces and normalises
  local dst=$1; shift
  sox "$@" "${fmt[@]}" "$out/$dst.part.wav" norm -20
  mv "$out/$dst.part.wav" "$out/$dst"
}

tone() {  # tone OUT CHANNELS PIECE [| PIECE ...]
  local dst=$1 ch=$2; shift 2
  local pieces=() args=() i=0
  for w in "$@" "|"; do
    if [ "$w" = "|" ]; then
      # 4 ms in and out: a piece that starts or stops mid-wave clicks where the pieces join.
      sox -n "${fmt[@]}" -c "$ch" "$tmp/p$i.wav" "${args[@]}" fade 0.004 -0 0.004
      pieces+=("$tmp/p$i.wav"); args=(); i=$((i + 1))
    else
      args+=("$w")
    fi
  done
  finish "$dst" "${pieces[@]}"
  rm -f "$tmp"/p*.wav
}

notes() {  # notes OUT CHANNELS SECONDS REPEATS NOTE...: a plucked note and its octave below
  local dst=$1 ch=$2 len=$3 reps=$4; shift 4
  local pieces=() i=0
  for n in "$@"; do
    sox -n "${fmt[@]}" -c "$ch" "$tmp/n$i.wav" synth "$len" pluck "%$n" pluck "%$((n - 12))" \
      fade 0 "$len" 0.08
    pieces+=("$tmp/n$i.wav"); i=$((i + 1))
  done
  local all=()
  for ((r = 0; r < reps; r++)); do all+=("${pieces[@]}"); done
  finish "$dst" "${all[@]}"
  rm -f "$tmp"/n*.wav
}

speak() {  # speak OUT TEXT...
  local dst=$1; shift
  espeak-ng -w "$tmp/s.wav" "$*"
  sox "$tmp/s.wav" -c 1 "$tmp/s1.wav"
  finish "$dst" "$tmp/s1.wav"
}

silent() {  # silent OUT CHANNELS SECONDS
  sox -D -n "${fmt[@]}" -c "$2" "$out/$1" trim 0 "$3"
}

while read -r file kind rest; do
  case "$file" in ''|'#'*) continue ;; esac
  # shellcheck disable=SC2086
  case "$kind" in
    tone) tone "$file" $rest ;;
    notes) notes "$file" $rest ;;
    speak) speak "$file" $rest ;;
    silent) silent "$file" $rest ;;
    *) echo "make-wavs.sh: unknown kind '$kind' for $file" >&2; exit 1 ;;
  esac
done < "$list"
