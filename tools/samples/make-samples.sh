#!/usr/bin/env bash
# Makes the instrument's 37 note recordings: FluidSynth renders each note offline from the MIT-licensed FluidR3
# General MIDI soundfont (its Honky-tonk piano, bank 0 program 3; reverb and chorus off; velocity 80, held
# 200 ms; 44100 Hz stereo float), tack-shape gives the notes their tack attack, trims them, evens their
# loudness and sets one gain for the set, LAME encodes them at -V2, and tack-measure checks the result.
#
#   tools/samples/make-samples.sh [OUTDIR]      (default: app/assets/mp3)
#
# The same inputs make the same files. Installs FluidSynth, the soundfont and LAME when they are missing.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
out=${1:-$root/app/assets/mp3}
build=$root/build
soundfont=/usr/share/sounds/sf2/FluidR3_GM.sf2

notes=(G#1 D2 G#2 D3 F3 G3 G#3 A3 A#3 C4 D4 D#4 E4 F4 G#4 A#4 C5 C#5 D5 D#5 E5 F5 G5 G#5 A5 A#5
       C6 C#6 D6 D#6 F6 F#6 C7 G#7 A7 A#7 B7)

"$root/scripts/install-deps.sh" "$here/recipe-packages.txt"
[[ -f $build/CMakeCache.txt ]] || cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target tack-shape tack-measure >/dev/null
shape=$build/bin/tack-shape
measure=$build/bin/tack-measure

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out" "$work/wav"

render() { # MIDI file, WAV file
  fluidsynth -n -i -q -R 0 -C 0 -g 0.2 -r 44100 -O float -T wav -F "$2" "$soundfont" "$1" >/dev/null
}

# FluidR3's piano is not quite in equal temperament (flat in the bass, sharp at the top): render each note once,
# measure it, and render it again bent by the opposite amount.
echo "tuning (cents off equal temperament): note raw -> corrected"
shaped=()
for note in "${notes[@]}"; do
  key=${note/\#/s}
  "$shape" midi "$note" 0 "$work/$key.mid"
  render "$work/$key.mid" "$work/$key-raw.wav"
  raw=$("$shape" pitch "$note" "$work/$key-raw.wav")
  "$shape" midi "$note" "$(awk -v c="$raw" 'BEGIN { printf "%.2f", -c }')" "$work/$key.mid"
  render "$work/$key.mid" "$work/$key.wav"
  printf '  %-4s %+7.2f -> %+6.2f\n' "$note" "$raw" "$("$shape" pitch "$note" "$work/$key.wav")"
  shaped+=("$note=$work/$key.wav")
done

"$shape" shape "$work/wav" "${shaped[@]}"

for note in "${notes[@]}"; do
  lame --silent -V2 --noreplaygain "$work/wav/$note MF STAC.wav" "$out/$note MF STAC.mp3"
done
(cd "$out" && printf '%s\n' *" MF STAC.mp3" | LC_ALL=C sort > mp3list.txt)
cp "$here/FluidR3-NOTICE.txt" "$out/FluidR3-NOTICE.txt"

"$measure" --check "$out"
