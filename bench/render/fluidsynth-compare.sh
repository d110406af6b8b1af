#!/usr/bin/env bash
# Renders the benchmark's seeded 240-note, 60-second performance twice from one run of this script: with
# tackpiano-render (the app's own renderer, the note catalogue's MP3s) and, as the same notes in a MIDI
# file, with FluidSynth's fast file renderer and the FluidR3 General MIDI soundfont. Prints both speeds in
# times realtime and their ratio. Installs FluidSynth and the soundfont when they are missing.
#   usage: bench/render/fluidsynth-compare.sh [RUNS]      (BUILD_DIR defaults to build/)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${BUILD_DIR:-$root/build}
runs=${1:-5}
soundfont=/usr/share/sounds/sf2/FluidR3_GM.sf2

need=()
command -v fluidsynth >/dev/null || need+=(fluidsynth)
[[ -f $soundfont ]] || need+=(fluid-soundfont-gm)
if ((${#need[@]})); then
  sudo=()
  [[ $(id -u) -eq 0 ]] || sudo=(sudo)
  echo "installing ${need[*]}" >&2
  "${sudo[@]}" apt-get update -q >&2
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${need[@]}" >&2
fi

if [[ ! -x $build/bin/tackpiano-render || ! -x $build/bin/render-bench-performance ]]; then
  [[ -f $build/build.ninja ]] || cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" --target tackpiano-render render-bench-performance >/dev/null
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bin/render-bench-performance" "$work/performance.csv" "$work/performance.mid"

# Seconds of audio in a 16-bit stereo 44100 Hz wave file (fluidsynth's and ours both are).
seconds_of() { python3 -c 'import sys,wave; w=wave.open(sys.argv[1]); print(w.getnframes()/w.getframerate())' "$1"; }

# The best of $runs wall times, in seconds, of the command given.
best_time() {
  local best="" start end t
  for ((i = 0; i < runs; i++)); do
    start=$EPOCHREALTIME
    "$@" >/dev/null 2>&1
    end=$EPOCHREALTIME
    t=$(python3 -c "print($end - $start)")
    if [[ -z $best ]] || python3 -c "import sys; sys.exit(0 if $t < $best else 1)"; then best=$t; fi
  done
  echo "$best"
}

ours=$(best_time "$build/bin/tackpiano-render" "$work/performance.csv" -o "$work/tackpiano.wav")
theirs=$(best_time fluidsynth -n -i -q -R 0 -C 0 -r 44100 -F "$work/fluidsynth.wav" "$soundfont" "$work/performance.mid")
ours_audio=$(seconds_of "$work/tackpiano.wav")
theirs_audio=$(seconds_of "$work/fluidsynth.wav")

python3 - "$ours" "$ours_audio" "$theirs" "$theirs_audio" "$runs" <<'PY'
import sys
ours, ours_audio, theirs, theirs_audio, runs = map(float, sys.argv[1:])
ours_speed, theirs_speed = ours_audio / ours, theirs_audio / theirs
print(f"240 notes, best of {int(runs)} runs, whole program (start-up, decoding, writing the file included)")
print(f"tackpiano-render: {ours_audio:6.2f} s of audio in {ours:.3f} s = {ours_speed:7.1f}x realtime")
print(f"fluidsynth -F:    {theirs_audio:6.2f} s of audio in {theirs:.3f} s = {theirs_speed:7.1f}x realtime (reverb, chorus off)")
print(f"ratio tackpiano-render / fluidsynth: {ours_speed / theirs_speed:.2f}")
PY
