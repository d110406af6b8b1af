#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test. The engine tests also run under
# AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/. The last lines are ctest's summary.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
"$root/scripts/install-deps.sh"
jobs=$(nproc)

echo "== checkers: clang-format, ESLint, qmllint"
"$root/scripts/check-format.sh"
"$root/scripts/check-plain.sh"

echo "== engine under ASan and UBSan (build-asan/)"
cmake -S "$root" -B "$root/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTP_ENGINE_ONLY=ON -DTP_SANITIZE=ON -DTP_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build "$root/build-asan" -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$root/build-asan" --output-on-failure -j "$jobs"

echo "== XML reader fuzzing, a short run (build-fuzz/)"
CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTP_ENGINE_ONLY=ON -DTP_SANITIZE=ON -DTP_FUZZ=ON -DTP_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build "$root/build-fuzz" -j "$jobs" --target xml_reader_fuzz
mkdir -p "$root/build-fuzz/corpus"
if ! "$root/build-fuzz/bin/xml_reader_fuzz" -max_total_time=5 -dict="$root/tests/fuzz/xml.dict" \
    -artifact_prefix="$root/build-fuzz/" "$root/build-fuzz/corpus" "$root/tests/fuzz/corpus" \
    >"$root/build-fuzz/fuzz.log" 2>&1; then
  tail -n 40 "$root/build-fuzz/fuzz.log"
  echo "XML reader fuzzing failed; the input that broke it is in build-fuzz/"
  exit 1
fi
tail -n 1 "$root/build-fuzz/fuzz.log"

echo "== everything (build/)"
"$root/scripts/build.sh"
ctest --test-dir "$root/build" --output-on-failure -j "$jobs"
