#!/usr/bin/env bash
# Installs what is missing, builds Quorvella with AddressSanitizer and
# UndefinedBehaviorSanitizer (warnings are errors), and runs every test with
# the test services (display, tray host, private sound server) started.
#   scripts/test.sh [--plain] [ctest arguments...]
#   --plain  build without sanitizers (faster, for local work)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

sanitize=ON
build=build-ci
if [[ "${1:-}" == "--plain" ]]; then
  sanitize=OFF
  build=build-test
  shift
fi

if [[ $(id -u) -eq 0 ]]; then
  scripts/install-deps.sh
fi

jobs=$(nproc 2>/dev/null || echo 4)
cmake -S . -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUORVELLA_WERROR=ON \
  -DQUORVELLA_SANITIZE="$sanitize" \
  -DQUORVELLA_TESTS=ON -DQUORVELLA_BENCH=ON
cmake --build "$build" -j "$jobs"

cd "$build"
exec ../tests/services.sh ctest --output-on-failure --timeout 600 -j "$jobs" "$@"
