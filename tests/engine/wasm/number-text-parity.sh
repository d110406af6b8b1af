#!/usr/bin/env bash
# Runs the number text dump built natively and the one built by emscripten (under Node.js) and fails with the
# first lines that differ.
set -euo pipefail
native=$1
wasm=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$native" >"$out/native.txt"
node "$wasm" >"$out/wasm.txt"
if ! cmp -s "$out/native.txt" "$out/wasm.txt"; then
  echo "The WebAssembly build writes other number texts than the native one:"
  diff "$out/native.txt" "$out/wasm.txt" >"$out/diff.txt" || true
  head -n 20 "$out/diff.txt"
  exit 1
fi
echo "$(wc -l <"$out/native.txt") lines of number texts alike in both builds"
