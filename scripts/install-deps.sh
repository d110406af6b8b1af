#!/usr/bin/env bash
# Installs what the project needs and is missing: the Debian packages of one list, and the npm packages
# of the folders that have a package-lock.json. A second run finds everything and returns at once.
# Needs root, or sudo, only when something must be installed.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
list=${1:-$root/scripts/debian-packages.txt}

mapfile -t wanted < <(sed -e 's/#.*//' -e 's/[[:space:]]//g' "$list" | grep -v '^$')
missing=()
# Node.js and npm may come from outside Debian's archive on a developer machine; take Debian's only if absent.
command -v npm >/dev/null || wanted+=(nodejs npm)
for pkg in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [[ $status == "install ok installed" ]] || missing+=("$pkg")
done

if ((${#missing[@]})); then
  sudo=()
  if [[ $(id -u) -ne 0 ]]; then
    command -v sudo >/dev/null || { echo "install-deps: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
    sudo=(sudo)
  fi
  echo "install-deps: installing ${missing[*]}"
  # Another apt run (an unattended upgrade, a second checkout's set-up) may hold the lock: wait for it.
  wait_lock=(-o DPkg::Lock::Timeout=600)
  "${sudo[@]}" apt-get "${wait_lock[@]}" update -q
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "${wait_lock[@]}" install -y -q --no-install-recommends "${missing[@]}"
fi

# npm packages of the test folders, from their lock files; skipped when node_modules is newer than the lock.
if [[ $list == "$root/scripts/debian-packages.txt" ]]; then
  while IFS= read -r lock; do
    dir=$(dirname "$lock")
    if [[ ! -f $dir/node_modules/.package-lock.json || $lock -nt $dir/node_modules/.package-lock.json ]]; then
      echo "install-deps: npm ci in ${dir#$root/}"
      (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
    fi
  done < <(find "$root" -name package-lock.json -not -path '*/node_modules/*' -not -path "$root/build*" | sort)
fi
