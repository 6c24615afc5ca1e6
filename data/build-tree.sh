#!/usr/bin/env bash
# build-tree.sh SRC DST [--tool QDATATOOL]: copy the data sources into the data tree; files in
# folders whose name starts with "e" are enciphered with the tool (under the key material of
# SRC/keys/cryptkeys.txt when present) when one is given; the text tables of etranslation*/ are
# turned from UTF-8 into UTF-16 on the way.
set -euo pipefail
src=$1; dst=$2; shift 2
tool=""
if [ "${1:-}" = "--tool" ]; then tool=$2; fi
keys=()
if [ -f "$src/keys/cryptkeys.txt" ]; then keys=(--keys "$src/keys/cryptkeys.txt"); fi
mkdir -p "$dst"
cd "$src"
find . -type f | sort | while read -r f; do
  rel=${f#./}
  top=${rel%%/*}
  mkdir -p "$dst/$(dirname "$rel")"
  if [ -n "$tool" ] && [ "$top" != "$rel" ] && [ "${top#e}" != "$top" ]; then
    # Text tables are kept as UTF-8 sources; the game reads them as UTF-16.
    conv=()
    case "$rel" in etranslation*/*.csv) conv=(--utf16) ;; esac
    "$tool" encipher "$f" "$dst/$rel" "${conv[@]}" "${keys[@]}"
  else
    cp "$f" "$dst/$rel"
  fi
done
