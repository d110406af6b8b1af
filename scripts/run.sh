#!/usr/bin/env bash
# Installs what is missing, builds everything, starts the local sharing server and then the app. With no
# display (a server, a container, a session over SSH) the app cannot open: the sharing server keeps running
# and serves the web instrument, whose address is printed, until Ctrl+C.
# TACKPIANO_BUILD=DIR runs the programs of a build made already instead of building build/;
# TACKSHARE_PORT (8377) and TACKSHARE_DATA (server/data) place the sharing server.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
if [[ -n ${TACKPIANO_BUILD:-} ]]; then
  build=$TACKPIANO_BUILD
else
  "$root/scripts/build.sh"
  build=$root/build
fi
bin=$build/bin

server_pid=
port=${TACKSHARE_PORT:-8377}
app_args=()
if [[ -x $bin/tackshare ]]; then
  data=${TACKSHARE_DATA:-$root/server/data}
  mkdir -p "$data"
  # The web instrument (built into build/play when emscripten is installed) is served at /play/.
  "$bin/tackshare" --host 127.0.0.1 --port "$port" --data "$data" --play-dir "$build/play" &
  server_pid=$!
  trap '[[ -n $server_pid ]] && kill "$server_pid" 2>/dev/null' EXIT
  # The app checks that the server answers before it shares: wait (at most 5 s) until it does.
  for _ in $(seq 50); do
    curl -fsS -o /dev/null "http://127.0.0.1:$port/" 2>/dev/null && break
    kill -0 "$server_pid" 2>/dev/null || { echo "run: the sharing server did not start" >&2; exit 1; }
    sleep 0.1
  done
  echo "run: sharing server on http://127.0.0.1:$port/ (data in ${data#"$root"/})"
  # The app shares through this server (an option given to run.sh comes later and wins).
  app_args=(--server "http://127.0.0.1:$port")
fi

if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
  echo "run: no display found, so the app does not open. To run it without one: xvfb-run -a $0${*:+ $*}"
  if [[ -z $server_pid ]]; then
    exit 1
  fi
  if [[ -f $build/play/index.html ]]; then
    echo "run: play in a browser: http://127.0.0.1:$port/play/ on this machine; from another one, forward the"
    echo "     port first (ssh -L $port:127.0.0.1:$port THIS-MACHINE) and open the same address there"
  fi
  echo "run: the sharing server keeps running; Ctrl+C stops it"
  wait "$server_pid"
  exit
fi

if [[ -x $bin/tackpiano ]]; then
  "$bin/tackpiano" "${app_args[@]}" "$@"
else
  echo "run: built everything into ${bin#"$root"/}; there is no app to open yet:"
  ls "$bin" 2>/dev/null || true
fi
