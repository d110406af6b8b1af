#!/usr/bin/env bash
# Configures and builds the whole project in build/ (programs in build/bin). It first installs what is
# missing (a no-op once everything is there): the web build needs its npm packages, so a fresh clone
# builds with this script alone.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTP_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build "$root/build" -j "$(nproc)"
