#!/usr/bin/env bash
# Installs what is missing, checks that every include and link of the
# program looks down its floors (scripts/check-floors.sh), builds Quorvella
# with AddressSanitizer and UndefinedBehaviorSanitizer (warnings are errors),
# runs every test with
# the test services (display, tray host, private sound server) started, and
# then runs every fuzz target over its seed corpus and for 20 s more, from a
# fixed seed.
#   scripts/test.sh [--plain] [--no-fuzz] [ctest arguments...]
#   --plain    build without sanitizers (faster, for local work)
#   --no-fuzz  leave out the fuzz step
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

sanitize=ON
build=build-ci
fuzz=1
while [[ "${1:-}" == --* ]]; do
  case "$1" in
    --plain) sanitize=OFF; build=build-test ;;
    --no-fuzz) fuzz=0 ;;
    *) break ;;
  esac
  shift
done

if [[ $(id -u) -eq 0 ]]; then
  scripts/install-deps.sh
fi

scripts/check-floors.sh

jobs=$(nproc 2>/dev/null || echo 4)
cmake -S . -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUORVELLA_WERROR=ON \
  -DQUORVELLA_SANITIZE="$sanitize" \
  -DQUORVELLA_TESTS=ON -DQUORVELLA_BENCH=ON
cmake --build "$build" -j "$jobs"

status=0
(cd "$build" && ../tests/services.sh ctest --output-on-failure --timeout 600 -j "$jobs" "$@") || status=1
if ((fuzz)); then
  FUZZ_SEED=1 scripts/fuzz.sh 20 || status=1
fi
exit $status
