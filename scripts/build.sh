#!/usr/bin/env bash
# Configures and builds the whole project in build/ (programs in build/bin).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTP_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build "$root/build" -j "$(nproc)"
