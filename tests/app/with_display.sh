#!/usr/bin/env bash
# Runs one command on a private display server started for it, and ends the server after it:
#   with_display.sh x11 COMMAND...              an X server (Xvfb), Qt's xcb platform
#   with_display.sh wayland COMMAND...          a headless Wayland compositor (weston) offering no seat,
#                                               as a kiosk or a touch-only device may; Qt's wayland platform
#   with_display.sh wayland-keyboard COMMAND... weston with a seat of a keyboard and a pointer (weston's X11
#                                               back end on a private Xvfb)
# The command's exit status is the script's. TACK_SEATLESS_DISPLAY=1 tells the command it has no seat.
set -euo pipefail
mode=$1
shift
work=$(mktemp -d)
chmod 700 "$work"
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "with_display: $*" >&2; [[ -f $work/server.log ]] && tail -20 "$work/server.log" >&2; exit 1; }

start_xvfb() {
  # Xvfb picks a free display itself; two servers starting at once may still want the same one, and the
  # one that loses ends at once: it is tried again.
  local display="" attempt
  for attempt in 1 2 3 4 5; do
    rm -f "$work/displayfd"
    mkfifo "$work/displayfd"
    exec {fd}<>"$work/displayfd"
    Xvfb -displayfd "$fd" -screen 0 1400x900x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do
      read -r -t 0.1 -u "$fd" display && break
      kill -0 "${pids[-1]}" 2>/dev/null || break
    done
    [[ -n $display ]] && break
    sleep 0.$((RANDOM % 5 + 1))
  done
  [[ -n $display ]] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  export DISPLAY=:$display
}

start_weston() {
  export XDG_RUNTIME_DIR=$work
  weston --socket=tack-wayland --idle-time=0 --no-config "$@" >"$work/server.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    [[ -S $work/tack-wayland ]] && break
    kill -0 "${pids[-1]}" 2>/dev/null || fail "weston ended at start"
    sleep 0.1
  done
  [[ -S $work/tack-wayland ]] || fail "weston made no socket"
  export WAYLAND_DISPLAY=tack-wayland QT_QPA_PLATFORM=wayland
}

case $mode in
  x11)
    start_xvfb
    export QT_QPA_PLATFORM=xcb
    ;;
  wayland)
    start_weston --backend=headless-backend.so
    export TACK_SEATLESS_DISPLAY=1
    ;;
  wayland-keyboard)
    start_xvfb
    start_weston --backend=x11-backend.so
    unset DISPLAY
    ;;
  *) fail "unknown mode $mode (x11, wayland, wayland-keyboard)" ;;
esac
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$work}
"$@"
