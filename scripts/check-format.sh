#!/usr/bin/env bash
# Fails with the names of the tracked C++ files that clang-format (the repository's .clang-format) would
# change. Fix them with: clang-format -i FILE...
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
unformatted=()
while IFS= read -r -d '' file; do
  if ! clang-format --dry-run -Werror "$file" >/dev/null 2>&1; then
    unformatted+=("$file")
  fi
done < <(git ls-files -z -- '*.cpp' '*.h')
if ((${#unformatted[@]})); then
  echo "These files are not formatted (run clang-format -i on them):"
  printf '  %s\n' "${unformatted[@]}"
  exit 1
fi
echo "Formatting: every C++ file as clang-format writes it"
