#!/usr/bin/env bash
# scripts/run.sh on a machine with no display: the app does not open, the sharing server keeps running and
# serves the web instrument at the address printed, and Ctrl+C stops it.
#   run-without-display.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1 build=$2
work=$(mktemp -d)
run_pid=
cleanup() {
  [[ -n $run_pid ]] && kill -INT -- "-$run_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; echo "--- run.sh printed:"; cat "$work/out"; exit 1; }

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
env -u DISPLAY -u WAYLAND_DISPLAY TACKPIANO_BUILD="$build" TACKSHARE_PORT="$port" TACKSHARE_DATA="$work/data" \
  setsid "$source_dir/scripts/run.sh" >"$work/out" 2>&1 &
run_pid=$!
for _ in $(seq 100); do
  grep -q 'keeps running' "$work/out" && break
  kill -0 "$run_pid" 2>/dev/null || fail "run.sh ended instead of keeping the sharing server"
  sleep 0.1
done
grep -q 'keeps running' "$work/out" || fail "run.sh did not say the server keeps running"
grep -q "no display found" "$work/out" || fail "run.sh did not say why the app does not open"
grep -q "xvfb-run -a " "$work/out" || fail "no hint for the app under xvfb-run"
address="http://127.0.0.1:$port/play/"
if [[ -f $build/play/index.html ]]; then
  grep -qF "$address" "$work/out" || fail "the web instrument's address $address is not printed"
  page=$(curl -fsS "$address") || fail "$address does not answer"
  grep -q '<html' <<<"$page" || fail "$address is not the web instrument's page"
fi
sleep 1
kill -0 "$run_pid" 2>/dev/null || fail "run.sh ended after printing the address"
curl -fsS -o /dev/null "http://127.0.0.1:$port/" || fail "the sharing server stopped answering"

kill -INT -- "-$run_pid"
for _ in $(seq 50); do
  kill -0 "$run_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$run_pid" 2>/dev/null && fail "Ctrl+C did not stop run.sh"
run_pid=
if curl -fsS -o /dev/null "http://127.0.0.1:$port/" 2>/dev/null; then
  fail "the sharing server still answers after Ctrl+C"
fi
echo "run.sh without a display: the server kept running at $address until Ctrl+C"
