#!/usr/bin/env bash
# Makes the three Debian packages from the build folder given (tackpiano, tackshare, tackpiano-render),
# checks each with lintian (no error), checks what each holds and needs, unpacks each into a fresh folder of
# its own and runs its programs from there: the app, the server as its system service starts it (the web
# instrument at /play/), the renderer.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'kill "${server_pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
app_version=$(sed -n 's/.*VERSION = "\([0-9.]*\)".*/\1/p' "$source_dir/app/shell/Environment.h")

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack"; }

declare -A deb files root
for package in tackpiano tackshare tackpiano-render; do
  deb[$package]=$(ls "$work/out/${package}_"*.deb 2>/dev/null) || fail "cpack made no $package package"
  d=${deb[$package]}
  echo "made $(basename "$d") ($(du -k "$d" | cut -f1) KiB)"
  [[ $(dpkg-deb -f "$d" Package) == "$package" ]] || fail "$(basename "$d") is not named $package"
  # One version for the program: every package carries the app's own version text.
  [[ -n $app_version && $(dpkg-deb -f "$d" Version) == "$app_version" ]] \
    || fail "$package version $(dpkg-deb -f "$d" Version) is not the app's $app_version"
  if ! lintian --fail-on error "$d" >"$work/lintian-$package.log" 2>&1; then
    cat "$work/lintian-$package.log"
    fail "lintian finds errors in $package"
  fi
  grep -E '^[EW]: ' "$work/lintian-$package.log" | sed 's/^/  lintian: /' || true
  files[$package]=$(dpkg-deb -c "$d" | awk '{print $NF}')
  for want in "./usr/share/doc/$package/copyright" "./usr/share/doc/$package/changelog.gz"; do
    grep -qxF "$want" <<<"${files[$package]}" || fail "$package lacks $want"
  done
  # Nothing of the build or the tests rides along.
  if grep -E 'Test$|bench_|/build/|\.a$' <<<"${files[$package]}"; then fail "$package holds build or test files"; fi
  root[$package]=$work/$package
  dpkg-deb -x "$d" "${root[$package]}"
done

holds() { # PACKAGE PATH...: the package has these files
  local package=$1
  shift
  for want in "$@"; do grep -qxF "./$want" <<<"${files[$package]}" || fail "$package lacks /$want"; done
}
lacks() { # PACKAGE PATTERN: no file of the package matches
  if grep -E "$2" <<<"${files[$1]}"; then fail "$1 holds what belongs elsewhere ($2)"; fi
}
holds tackpiano usr/bin/tackpiano usr/share/applications/tackpiano.desktop \
  usr/share/icons/hicolor/scalable/apps/tackpiano.svg usr/share/doc/tackpiano/NOTES-NOTICE.txt
lacks tackpiano 'bin/tackshare|bin/tackpiano-render|systemd'
holds tackshare usr/bin/tackshare usr/lib/systemd/system/tackshare.service usr/lib/systemd/user/tackshare.service \
  usr/share/doc/tackshare/README usr/share/doc/tackshare/NOTES-NOTICE.txt
lacks tackshare 'bin/tackpiano|applications/'
holds tackpiano-render usr/bin/tackpiano-render usr/share/doc/tackpiano-render/NOTES-NOTICE.txt
lacks tackpiano-render 'bin/tackpiano$|bin/tackshare'
# Each program's manual page, made from its --help (where help2man is installed).
if command -v help2man >/dev/null; then
  holds tackpiano usr/share/man/man1/tackpiano.1.gz
  holds tackshare usr/share/man/man1/tackshare.1.gz
  holds tackpiano-render usr/share/man/man1/tackpiano-render.1.gz
fi
web=$([[ -f $build/play/index.html ]] && echo yes || echo no)
[[ $web == no ]] || holds tackshare usr/share/tackshare/play/index.html usr/share/tackshare/play/sw.js

depends() { dpkg-deb -f "${deb[$1]}" Depends; }
for want in libqt6quick6 libpulse0 libmpg123-0 libmp3lame0 qml6-module-qtquick-controls \
    qml6-module-qtquick-shapes libqt6svg6 fonts-roboto fonts-crosextra-carlito fonts-noto-color-emoji; do
  grep -q "\b$want\b" <<<"$(depends tackpiano)" || fail "tackpiano's Depends lacks $want: $(depends tackpiano)"
done
# Live sound talks to the sound server itself: no media framework (and its codecs) comes along.
if grep -Eq '\b(libqt6multimedia6|libav[a-z]*[0-9]+|libgstreamer[^ ,]*)\b' <<<"$(depends tackpiano)"; then
  fail "tackpiano's Depends pulls in a media framework: $(depends tackpiano)"
fi
# An operator installs the server without a desktop, and the renderer needs no Qt either.
for package in tackshare tackpiano-render; do
  if grep -qE 'qt6|qml6|fonts-' <<<"$(depends "$package")"; then fail "$package depends on Qt: $(depends "$package")"; fi
done
for want in libsqlite3-0 adduser; do
  grep -q "\b$want\b" <<<"$(depends tackshare)" || fail "tackshare's Depends lacks $want: $(depends tackshare)"
done

# The app, from its own folder: its notes and pictures are inside the program.
app=${root[tackpiano]}
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$app/usr/share/applications/tackpiano.desktop" || fail "desktop entry"
fi
grep -qx 'Exec=tackpiano' "$app/usr/share/applications/tackpiano.desktop" || fail "desktop entry Exec"
grep -qx 'Icon=tackpiano' "$app/usr/share/applications/tackpiano.desktop" || fail "desktop entry Icon"
"$app/usr/bin/tackpiano" --help | grep -q -- '--layout' || fail "tackpiano --help"
report=$(cd "$work" && QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$work QML_DISABLE_DISK_CACHE=1 \
  "$app/usr/bin/tackpiano" --audio null --splash-ms 0 --documents "$work/docs" --startup-report 2>&1) \
  || { echo "$report"; fail "tackpiano --startup-report"; }
grep -q 'home' <<<"$report" || { echo "$report"; fail "no start-up report"; }

# The renderer, from its own folder.
printf '0,5,1\n' >"$work/one.csv"
"${root[tackpiano-render]}/usr/bin/tackpiano-render" "$work/one.csv" -o "$work/one.wav" 2>/dev/null || fail "tackpiano-render"
[[ $(stat -c %s "$work/one.wav") -eq 524332 ]] || fail "one note renders to $(stat -c %s "$work/one.wav") bytes"

# The server's units: systemd finds nothing wrong in them (with ExecStart at the unpacked program), the
# system unit runs as the user the package makes, and each unit's command runs from the unpacked folder.
share=${root[tackshare]}
system_unit=$share/usr/lib/systemd/system/tackshare.service
user_unit=$share/usr/lib/systemd/user/tackshare.service
if command -v systemd-analyze >/dev/null; then
  for unit in "$system_unit" "$user_unit"; do
    mkdir -p "$work/units"
    sed "s|/usr/bin/tackshare|$share/usr/bin/tackshare|" "$unit" >"$work/units/tackshare.service"
    verdict=$(systemd-analyze verify "$work/units/tackshare.service" 2>&1) || true
    [[ -z $verdict ]] || { echo "$verdict"; fail "systemd-analyze verify ${unit#"$share"}"; }
  done
fi
grep -qx 'User=tackshare' "$system_unit" || fail "the system unit does not run as tackshare"
scripts=$work/control
dpkg-deb -e "${deb[tackshare]}" "$scripts"
for script in postinst prerm postrm; do
  [[ -x $scripts/$script ]] || fail "tackshare has no $script"
  sh -n "$scripts/$script" || fail "tackshare's $script does not parse"
done
tr -d '\\\n' <"$scripts/postinst" | grep -qE 'adduser --system [^;]* tackshare( |$)' \
  || fail "postinst does not make the user tackshare"

start_unit() { # UNIT: starts its ExecStart from the unpacked folder, data in $work, on a free port
  local command
  command=$(sed -n 's/^ExecStart=//p' "$1" | sed -e "s|/usr/|$share/usr/|g" -e "s|/var/lib/tackshare|$work/var-lib|" \
    -e "s|%h|$work/home|" -e 's|--port 8377|--port 0|')
  : >"$work/share.log"
  # shellcheck disable=SC2086
  $command >"$work/share.log" 2>&1 &
  server_pid=$!
  port=
  for _ in $(seq 50); do
    port=$(grep -oE '127\.0\.0\.1:[0-9]+' "$work/share.log" | head -1 | cut -d: -f2 || true)
    [[ -n $port ]] && break
    sleep 0.1
  done
  [[ -n $port ]] || { cat "$work/share.log"; fail "tackshare from ${1#"$share"} did not say its port"; }
}
stop_unit() { kill "$server_pid"; wait "$server_pid" 2>/dev/null || true; server_pid=; }
for unit in "$system_unit" "$user_unit"; do
  start_unit "$unit"
  curl -fsS "http://127.0.0.1:$port/" >/dev/null || fail "tackshare from ${unit#"$share"} does not answer"
  if [[ $web == yes ]]; then
    page=$(curl -fsS "http://127.0.0.1:$port/play/") || fail "no web instrument at /play/ (${unit#"$share"})"
    grep -q '<html' <<<"$page" || fail "/play/ is not the web instrument's page"
    curl -fsS -o /dev/null "http://127.0.0.1:$port/play/sw.js" || fail "/play/sw.js missing"
  fi
  stop_unit
done
[[ -f $work/var-lib/tackshare.sqlite3 ]] || fail "the system unit's server kept no database in its data folder"
echo "packages ok: tackpiano ($(wc -l <<<"${files[tackpiano]}") entries), tackshare ($(wc -l <<<"${files[tackshare]}")," \
  "web instrument: $web), tackpiano-render ($(wc -l <<<"${files[tackpiano-render]}"))"
