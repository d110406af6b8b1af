#!/usr/bin/env bash
# Makes the Debian package from the build folder given, checks what it holds and needs, unpacks it into a
# fresh folder and runs the app, the server and the renderer from there.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'kill "${server_pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/out/tackpiano_*.deb)
echo "made $(basename "$deb") ($(du -k "$deb" | cut -f1) KiB)"

files=$(dpkg-deb -c "$deb" | awk '{print $NF}')
for want in ./usr/bin/tackpiano ./usr/bin/tackshare ./usr/bin/tackpiano-render \
    ./usr/share/applications/tackpiano.desktop ./usr/share/icons/hicolor/scalable/apps/tackpiano.svg \
    ./usr/lib/systemd/user/tackshare.service ./usr/share/doc/tackpiano/NOTES-NOTICE.txt; do
  grep -qxF "$want" <<<"$files" || fail "the package lacks $want"
done
# Nothing of the build or the tests rides along.
if grep -E 'Test$|bench_|/build/|\.a$' <<<"$files"; then fail "the package holds build or test files"; fi

depends=$(dpkg-deb -f "$deb" Depends)
for want in libqt6quick6 libqt6multimedia6 libmpg123-0 libmp3lame0 libsqlite3-0 qml6-module-qtquick-controls \
    qml6-module-qtquick-shapes libqt6svg6 fonts-roboto fonts-crosextra-carlito fonts-noto-color-emoji; do
  grep -q "\b$want\b" <<<"$depends" || fail "Depends lacks $want: $depends"
done
[[ $(dpkg-deb -f "$deb" Package) == tackpiano ]] || fail "package name"
# One version for the program: the package carries the app's own version text.
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
app_version=$(sed -n 's/.*VERSION = "\([0-9.]*\)".*/\1/p' "$source_dir/app/util/Environment.h")
[[ -n $app_version && $(dpkg-deb -f "$deb" Version) == "$app_version" ]] \
  || fail "package version $(dpkg-deb -f "$deb" Version) is not the app's $app_version"

root=$work/root
dpkg-deb -x "$deb" "$root"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$root/usr/share/applications/tackpiano.desktop" || fail "desktop entry"
fi
grep -qx 'Exec=tackpiano' "$root/usr/share/applications/tackpiano.desktop" || fail "desktop entry Exec"
grep -qx 'Icon=tackpiano' "$root/usr/share/applications/tackpiano.desktop" || fail "desktop entry Icon"

"$root/usr/bin/tackpiano" --help | grep -q -- '--layout' || fail "tackpiano --help"
# The app starts from the unpacked package alone: its notes and pictures are inside the program.
report=$(cd "$work" && QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$work QML_DISABLE_DISK_CACHE=1 \
  "$root/usr/bin/tackpiano" --audio null --splash-ms 0 --documents "$work/docs" --startup-report 2>&1) \
  || { echo "$report"; fail "tackpiano --startup-report"; }
grep -q 'home' <<<"$report" || { echo "$report"; fail "no start-up report"; }

printf '0,5,1\n' >"$work/one.csv"
"$root/usr/bin/tackpiano-render" "$work/one.csv" -o "$work/one.wav" 2>/dev/null || fail "tackpiano-render"
[[ $(stat -c %s "$work/one.wav") -eq 524332 ]] || fail "one note renders to $(stat -c %s "$work/one.wav") bytes"

"$root/usr/bin/tackshare" --host 127.0.0.1 --port 0 --data "$work/share" >"$work/share.log" 2>&1 &
server_pid=$!
for _ in $(seq 50); do
  port=$(grep -oE '127\.0\.0\.1:[0-9]+' "$work/share.log" | head -1 | cut -d: -f2 || true)
  [[ -n $port ]] && break
  sleep 0.1
done
[[ -n ${port:-} ]] || { cat "$work/share.log"; fail "tackshare did not say its port"; }
curl -fsS "http://127.0.0.1:$port/" >/dev/null || fail "tackshare from the package does not answer"
echo "package ok: $(wc -l <<<"$files") entries; Depends: $depends"
