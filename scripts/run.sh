#!/usr/bin/env bash
# Installs what is missing, builds everything, starts the local sharing server and then the app.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/build.sh"
bin=$root/build/bin

server_pid=
app_args=()
if [[ -x $bin/tackshare ]]; then
  port=${TACKSHARE_PORT:-8377}
  mkdir -p "$root/server/data"
  # The web instrument (built into build/play when emscripten is installed) is served at /play/.
  "$bin/tackshare" --host 127.0.0.1 --port "$port" --data "$root/server/data" --play-dir "$root/build/play" &
  server_pid=$!
  trap '[[ -n $server_pid ]] && kill "$server_pid" 2>/dev/null' EXIT
  # The app checks that the server answers before it shares: wait (at most 5 s) until it does.
  for _ in $(seq 50); do
    curl -fsS -o /dev/null "http://127.0.0.1:$port/" 2>/dev/null && break
    kill -0 "$server_pid" 2>/dev/null || { echo "run: the sharing server did not start" >&2; break; }
    sleep 0.1
  done
  echo "run: sharing server on http://127.0.0.1:$port/ (data in server/data)"
  # The app shares through this server (an option given to run.sh comes later and wins).
  app_args=(--server "http://127.0.0.1:$port")
fi

if [[ -x $bin/tackpiano ]]; then
  if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
    echo "run: no display found. To run the app without one: xvfb-run -a $0" >&2
    exit 1
  fi
  "$bin/tackpiano" "${app_args[@]}" "$@"
else
  echo "run: built everything into build/bin; there is no app to open yet:"
  ls "$bin" 2>/dev/null || true
fi
