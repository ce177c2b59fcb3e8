#!/usr/bin/env bash
# Installs what is missing, builds Quorvella and starts it.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

if [[ $(id -u) -eq 0 ]]; then
  scripts/install-deps.sh
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVELLA_TESTS=OFF -DQUORVELLA_BENCH=OFF
cmake --build build -j "$(nproc 2>/dev/null || echo 4)"

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "No display is set: starting Quorvella on a virtual display (xvfb-run)." >&2
  exec xvfb-run -a -s "-screen 0 1280x1024x24" build/app/quorvella "$@"
fi
exec build/app/quorvella "$@"
