#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs every target over its seed corpus in
# fuzz/corpus, then for SECONDS more, the targets side by side.
# What a run finds is kept in <build>/findings/<target>/ and makes the
# script fail; new inputs of interest collect in <build>/corpus/<target>/.
#
#   scripts/fuzz.sh [--build DIR] [SECONDS] [TARGET...]     SECONDS: default 20
# The targets are built in build-fuzz, or with --build in DIR, a build folder
# configured with clang and -DQUORVELLA_FUZZ=ON (scripts/test.sh's build-ci,
# where the tests are built too).
# FUZZ_SEED=N fixes the fuzzer's random seed (the test script uses 1, so a
# finding there shows again on the next run); unset, each run draws its own.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$PWD

build="build-fuzz"
configure=1
if [[ "${1:-}" == --build ]]; then
  build=${2:?--build needs a folder}
  configure=0
  shift 2
fi
seconds=${1:-20}
shift || true
jobs=$(nproc 2>/dev/null || echo 4)

if ((configure)); then
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUORVELLA_FUZZ=ON -DQUORVELLA_WERROR=OFF \
    -DQUORVELLA_TESTS=OFF -DQUORVELLA_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target fuzz_targets -j "$jobs"
build=$(cd "$build" && pwd)

if (($# > 0)); then
  targets=("$@")
else
  mapfile -t targets < <(cd fuzz/corpus && ls -d fuzz_*)
fi

# Full stack unwinding: the leak suppressions name functions inside libraries
# that have no frame pointers.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_odr_violation=0:allocator_may_return_null=1:fast_unwind_on_malloc=0:malloc_context_size=16"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen
# The targets' homes in memory where there is a folder for it: every save
# syncs its file to disk, which would take most of a run's time.
if [[ -z "${TMPDIR:-}" && -d /dev/shm && -w /dev/shm ]]; then export TMPDIR=/dev/shm; fi
export QT_LOGGING_RULES="*.debug=false;*.warning=false"

# One target: its seeds once (each must pass), then SECONDS of new inputs.
run_target() {
  local t=$1 seconds=$2 root=$3 build=$4
  local seed=()
  [[ -n "${FUZZ_SEED:-}" ]] && seed=(-seed="$FUZZ_SEED")
  local bin="$build/fuzz/$t" seeds="$root/fuzz/corpus/$t"
  local work="$build/corpus/$t" findings="$build/findings/$t" log="$build/logs/$t.log"
  mkdir -p "$work" "$findings" "$(dirname "$log")"
  # Files as arguments: each is run once, no fuzzing. No memory-watch thread
  # for that run (an allocation cap instead): the run is over within a
  # millisecond, and a thread still starting when the leak check runs at the
  # exit is reported as a leak of its own start-up.
  if ! "$bin" -timeout=20 -rss_limit_mb=0 -malloc_limit_mb=4096 -artifact_prefix="$findings/" "$seeds"/* >"$log" 2>&1 ||
     ! "$bin" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -max_len=65536 -print_final_stats=1 "${seed[@]}" \
         -artifact_prefix="$findings/" "$work" "$seeds" >>"$log" 2>&1; then
    echo "fuzz: $t FAILED (input in $findings, log $log)"
    grep -E "property broken|ERROR: |SUMMARY: |runtime error" -A4 "$log" | head -40 || true
    return 1
  fi
  echo "fuzz: $t passed ($(grep -Eo 'stat::number_of_executed_units: [0-9]+' "$log" | tail -1 | grep -Eo '[0-9]+$' || echo '?') runs)"
}
export -f run_target

status=0
printf '%s\n' "${targets[@]}" |
  xargs -P "$jobs" -I{} bash -c 'run_target "$@"' _ {} "$seconds" "$root" "$build" || status=1
exit $status
