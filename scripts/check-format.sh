#!/usr/bin/env bash
# The checker of each language, one after the other; fails naming every file (and ESLint's rule) that does
# not pass:
#   C++         clang-format (the repository's .clang-format) would change the file: clang-format -i FILE...
#   JavaScript  ESLint's recommended rules and the few the tree adds (eslint.config.mjs): npx eslint FILE...
#   QML         qmllint over the app's QML files (settings in app/.qmllint.ini and app/qml/.qmllint.ini),
#               against the QML module's types from build/ (configured here when it is not yet)
# ESLint comes from the npm packages of the repository's root (scripts/install-deps.sh installs them).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
failed=0

unformatted=()
while IFS= read -r -d '' file; do
  if ! clang-format --dry-run -Werror "$file" >/dev/null 2>&1; then
    unformatted+=("$file")
  fi
done < <(git ls-files -z -- '*.cpp' '*.h')
if ((${#unformatted[@]})); then
  echo "These files are not formatted (run clang-format -i on them):"
  printf '  %s\n' "${unformatted[@]}"
  failed=1
else
  echo "Formatting: every C++ file as clang-format writes it"
fi

if [[ ! -x $root/node_modules/.bin/eslint ]]; then
  echo "ESLint is not installed: run scripts/install-deps.sh"
  failed=1
elif ! "$root/node_modules/.bin/eslint" --max-warnings 0 .; then
  echo "ESLint: the files above break the rules named beside each line (eslint.config.mjs)"
  failed=1
else
  echo "ESLint: every JavaScript file passes the recommended rules"
fi

# qmllint needs the QML module's generated type descriptions: the all_qmllint target makes them (moc and
# the type registrar only, no compiling) and then runs qmllint with the module's import paths.
if [[ ! -f $root/build/build.ninja ]]; then
  cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTP_WARNINGS_AS_ERRORS=ON >/dev/null
fi
if ! lint=$(cmake --build "$root/build" --target all_qmllint 2>&1); then
  grep -v -E '^(\[[0-9]+/[0-9]+\] |FAILED: |ninja: |cd )' <<<"$lint" || true
  echo "qmllint: the QML above does not pass"
  failed=1
else
  echo "qmllint: every QML file of the app passes"
fi
exit "$failed"
