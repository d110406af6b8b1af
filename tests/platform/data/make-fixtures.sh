#!/usr/bin/env bash
# Remakes the decoder test's fixtures: a 440 Hz tone at half scale, mono, at 22050 Hz (0.2 s) and 44100 Hz
# (0.25 s), encoded by LAME at -V2. Needs sox and lame; the tests only read the committed files.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
sox -D -n -r 22050 -c 1 -b 16 "$tmp/a.wav" synth 0.2 sine 440 gain -6
sox -D -n -r 44100 -c 1 -b 16 "$tmp/b.wav" synth 0.25 sine 440 gain -6
lame --silent -V2 --noreplaygain "$tmp/a.wav" mono-22050.mp3
lame --silent -V2 --noreplaygain "$tmp/b.wav" mono-44100.mp3
