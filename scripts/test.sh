#!/usr/bin/env bash
# Installs what is missing, checks that every include and link of the
# program looks down its floors (scripts/check-floors.sh), builds Quorvella
# with clang, AddressSanitizer and UndefinedBehaviorSanitizer (warnings are
# errors; tests, benchmarks and fuzz targets in the one build folder), runs
# every test with the test services (displays, tray hosts, private sound
# servers) started, and then runs every fuzz target over its seed corpus and
# for 20 s more, from a fixed seed.
#   scripts/test.sh [--plain] [--no-fuzz] [ctest arguments...]
#   --plain    build with the default compiler and without sanitizers
#              (build-test; the fuzz step then builds its own build-fuzz)
#   --no-fuzz  leave out the fuzz step
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

plain=0
fuzz=1
while [[ "${1:-}" == --* ]]; do
  case "$1" in
    --plain) plain=1 ;;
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
if ((plain)); then
  build="build-test"
  cmake -S . -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVELLA_WERROR=ON -DQUORVELLA_SANITIZE=OFF \
    -DQUORVELLA_TESTS=ON -DQUORVELLA_BENCH=ON
else
  build="build-ci"
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVELLA_WERROR=ON -DQUORVELLA_SANITIZE=ON \
    -DQUORVELLA_FUZZ=ON -DQUORVELLA_TESTS=ON -DQUORVELLA_BENCH=ON \
    -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld
fi
cmake --build "$build" -j "$jobs"

status=0
(cd "$build" && ../tests/services.sh --pool "$jobs" \
  ctest --output-on-failure --timeout 600 -j "$jobs" "$@") || status=1
if ((fuzz)); then
  if ((plain)); then
    FUZZ_SEED=1 scripts/fuzz.sh 20 || status=1
  else
    FUZZ_SEED=1 scripts/fuzz.sh --build "$build" 20 || status=1
  fi
fi
exit $status
