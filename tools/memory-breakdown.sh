#!/usr/bin/env bash
# tools/memory-breakdown.sh PID [MS]
#
# Samples /proc/PID/smaps every MS milliseconds (default 50) until PID ends, and prints the
# sample with the largest resident total, split by what the pages are: the process's own heap
# (brk) and anonymous maps (malloc's other arenas and large blocks, thread stacks, the GL
# driver's buffers), the X server's shared images, the program, the GL driver's LLVM and the
# rest of the driver, the cipher library, other libraries and mapped data files. The peak the
# kernel reports (VmHWM) is printed beside it: the sampled peak is at most that.
set -euo pipefail
pid=$1
step=${2:-50}
prog=$(readlink "/proc/$pid/exe" 2>/dev/null || true)
best=0
bestTable=""
hwm=0
sample() {
  awk -v prog="$prog" '
    /^[0-9a-f]+-[0-9a-f]+ / {
      name = (NF >= 6) ? $6 : ""
      if (name == "") cat = "anon maps (arenas, big blocks, stacks, driver buffers)"
      else if (name == "[heap]") cat = "heap (brk)"
      else if (name == "[stack]") cat = "main stack"
      else if (name ~ /^\/SYSV/ || name ~ /^\/dev\/shm/ || name ~ /^\/memfd:/) cat = "shared images and memfd"
      else if (name == prog) cat = "program"
      else if (name ~ /libLLVM/) cat = "LLVM (the GL driver)"
      else if (name ~ /dri\/|libgallium|swrast|libGLX_mesa|libglapi/) cat = "GL driver (rest)"
      else if (name ~ /libcrypto|libssl/) cat = "cipher library"
      else if (name ~ /\.so/) cat = "other libraries"
      else if (name ~ /^\[/) cat = "kernel pages " name
      else cat = "mapped files"
      next
    }
    /^Rss:/ { kb[cat] += $2; total += $2 }
    END {
      printf "total %d\n", total
      for (c in kb) printf "%8.1f MB  %s\n", kb[c] / 1024, c
    }' "/proc/$pid/smaps" 2>/dev/null
}
while kill -0 "$pid" 2>/dev/null; do
  table=$(sample) || break
  [ -n "$table" ] || break
  total=$(head -1 <<<"$table" | awk '{print $2}')
  h=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)
  [ -n "$h" ] && hwm=$h
  if [ "${total:-0}" -gt "$best" ]; then
    best=$total
    bestTable=$table
  fi
  sleep "$(awk -v ms="$step" 'BEGIN { printf "%.3f", ms / 1000 }')"
done
printf "sampled peak %.1f MB (VmHWM %.1f MB)\n" "$(awk -v k=$best 'BEGIN { print k / 1024 }')" \
  "$(awk -v k=$hwm 'BEGIN { print k / 1024 }')"
tail -n +2 <<<"$bestTable" | sort -rn
