#!/usr/bin/env bash
# A fresh clone, placed under a folder whose package.json says "type": "commonjs" (what `npm init -y`
# writes), builds with plain CMake and its JavaScript is read as modules:
#   - `cmake -S . -B build -G Ninja` configures, and every rule of `cmake --build build` has its inputs or a
#     rule that makes them (ninja's dry run; the npm packages come from a build step);
#   - that build step installs the locked npm packages (from npm's cache: this test never goes online);
#   - Node reads every JavaScript file of the tree as the kind it is, and the web instrument built into a
#     folder outside the tree still passes the content test.
#   fresh-clone.sh SOURCE_DIR BUILD_DIR   (BUILD_DIR: a finished build, for the engine and the app's content)
set -euo pipefail
source_dir=$1 build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

printf '{\n  "name": "outer",\n  "version": "1.0.0",\n  "type": "commonjs"\n}\n' >"$work/package.json"
tree=$work/tackpiano
# The files a clone has: the tracked ones as they stand now (and new ones not yet added).
mkdir "$tree"
(cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' file; do [[ -e $file ]] && printf '%s\0' "$file"; done |
  tar --null -T - -cf -) | tar -xf - -C "$tree"

echo "== configure with plain CMake"
cmake -S "$tree" -B "$tree/build" -G Ninja >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; fail "configure failed"; }
echo "== every input of the build is there or has a rule that makes it"
# What ninja would stop on with "missing and no known rule to make it" (its dry run stops earlier, at the
# check of the globbed folders).
missing=$(cd "$tree/build" && python3 -c '
import os, shlex, subprocess, sys
def paths(*tool):
    lines = subprocess.run(["ninja", "-t", *tool], check=True, capture_output=True, text=True).stdout.splitlines()
    return [shlex.split(line)[0] for line in lines if line.strip()]
made = {line.rsplit(": ", 1)[0] for line in subprocess.run(["ninja", "-t", "targets", "all"], check=True,
        capture_output=True, text=True).stdout.splitlines()}
for f in paths("inputs", "all"):
    if f not in made and not os.path.exists(f):
        print(f)
')
[[ -z $missing ]] || { printf '  %s\n' $missing; fail "the build needs files that nothing makes"; }
echo "== the build step installs the npm packages"
npm_targets=$(ninja -C "$tree/build" -t targets all | sed -n 's/^\(npm_[a-z_]*\): phony$/\1/p' | sort -u)
[[ -n $npm_targets ]] || fail "no npm_* targets"
# shellcheck disable=SC2086
npm_config_offline=true cmake --build "$tree/build" --target $npm_targets >"$work/npm.log" 2>&1 ||
  { cat "$work/npm.log"; fail "npm ci as a build step failed"; }
for lock in "$tree"/web/package-lock.json "$tree"/tests/*/package-lock.json; do
  [[ -f $(dirname "$lock")/node_modules/.package-lock.json ]] || fail "no packages installed in ${lock#"$tree"/}"
done

echo "== Node reads each JavaScript file as the kind it is"
bad=0
while IFS= read -r -d '' file; do
  if ! out=$(cd "$tree" && node --check "$file" 2>&1); then
    echo "$file: $out" | head -n 6
    bad=1
  fi
done < <(cd "$tree" && git -C "$source_dir" ls-files -z -- '*.js' '*.mjs')
((bad == 0)) || fail "Node cannot read these files under a commonjs package.json"

echo "== the web instrument built outside the tree passes the content test"
if [[ -d $build/play ]]; then
  out=$work/outside
  node "$tree/web/tools/build.mjs" --app "$tree/app" --content "$build/web/content" --engine "$build/wasm/dist" \
    --fonts "$build/web/fonts" \
    --modules "$tree/web/node_modules" --out "$out/play" >/dev/null
  (cd "$tree/web" && TACKPIANO_BUILD=$out TACKSHARE_BIN=$build/bin/tackshare node --test tests/content.test.mjs) \
    >"$work/content.log" 2>&1 || { tail -n 30 "$work/content.log"; fail "the content test fails from the clone"; }
fi
echo "fresh clone under a commonjs package.json: configures, builds its npm packages, reads its modules"
