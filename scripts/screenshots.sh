#!/usr/bin/env bash
# Makes the README's screenshots (docs/screenshots/*.png): the phone and tablet layouts under xvfb-run
# with the xcb platform, the tablet one with note names shown and a few tiles held through the keyboard.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=$root/docs/screenshots
bin=$root/build/bin/tackpiano
[[ -x $bin ]] || "$root/scripts/build.sh"
mkdir -p "$out"

if [[ ${1:-} != --inside ]]; then
  exec xvfb-run -a -s "-screen 0 1400x900x24" "$0" --inside
fi

export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$(mktemp -d)
chmod 700 "$XDG_RUNTIME_DIR"
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT

# shot NAME WIDTH HEIGHT LAYOUT [xdotool steps...]: starts the app, plays the steps, grabs its window.
shot() {
  local name=$1 width=$2 height=$3 layout=$4
  shift 4
  "$bin" --layout "$layout" --audio null --splash-ms 0 &
  local pid=$!
  local window=
  for _ in $(seq 50); do
    window=$(xdotool search --onlyvisible --pid "$pid" --name TackPiano 2>/dev/null | head -1) && [[ -n $window ]] && break
    sleep 0.1
  done
  xdotool windowsize "$window" "$width" "$height" windowmove "$window" 0 0
  sleep 0.8
  xdotool windowfocus --sync "$window"
  for step in "$@"; do
    # shellcheck disable=SC2086
    xdotool $step
    # A held key's tile returns to "up" when its note ends (about 0.3 s): keys follow each other at once.
    if [[ $step == key* ]]; then sleep 0.03; else sleep 0.3; fi
  done
  sleep 0.05
  # No window manager runs, so the window sits at the origin of the screen.
  import -window root -crop "${width}x${height}+0+0" +repage "$out/$name.png"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  echo "screenshots: $out/$name.png"
}

shot phone 480 800 phone
shot phone-landscape 800 480 phone "keydown ctrl+c" "keyup ctrl" "keydown shift+d" "keyup shift" "keydown w"
shot tablet 1280 800 tablet
shot tablet-notes 1280 800 tablet "mousemove 1080 40" "click 1" "mousemove 1279 799" "keydown ctrl+n" "keyup ctrl" "keydown shift+h" "keyup shift" "keydown q"
# The information screen: the tablet guide, opened with the information button.
shot info-tablet 1280 800 tablet "mousemove 920 40" "click 1" "mousemove 1279 799"
# The web instrument's phone and tablet pages, in headless Chromium (built where emscripten is installed).
if [[ -f "$root/build/play/index.html" ]]; then
  node "$root/web/tools/screenshots.mjs" "$out"
fi
