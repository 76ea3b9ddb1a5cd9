#!/usr/bin/env bash
# The same set-up as run.sh, then every test: under ctest, then each test
# program run whole and shuffled (tests/run_programs.sh). --sanitize builds
# and tests in build-sanitize/ with AddressSanitizer and
# UndefinedBehaviorSanitizer, under ctest only: the whole runs check that the
# tests leave nothing behind for each other, which the plain build's run
# already shows, and would add their slowest program's sanitized time again.
# --fuzz builds the loaders' fuzz targets with clang in build-fuzz/ and runs
# each for RARA_FUZZ_SECONDS (default 20) on its seed corpus.
set -euo pipefail
RARA_ROOT="$(cd "$(dirname "$0")" && pwd)"
. "$RARA_ROOT/scripts_common.sh"
if [ "${1:-}" = "--fuzz" ]; then
  rara_install_packages
  dir="$RARA_ROOT/build-fuzz"
  # mkdemo runs instrumented too (it writes the seeds' demo data); its
  # leaks at exit are none of the loaders' business.
  export ASAN_OPTIONS="detect_leaks=0"
  cmake -S "$RARA_ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DRARA_FUZZ=ON >/dev/null
  cmake --build "$dir" --target fuzz_all -j "${RARA_JOBS:-$(nproc)}"
  exec "$RARA_ROOT/tests/fuzz/run_targets.sh" "$dir" "${RARA_FUZZ_SECONDS:-20}"
fi
dir="$RARA_ROOT/build"
opts=()
if [ "${1:-}" = "--sanitize" ]; then
  dir="$RARA_ROOT/build-sanitize"
  opts=(-DRARA_SANITIZE=ON -DRARA_BUILD_BENCH=OFF)
  export ASAN_OPTIONS="detect_leaks=0:abort_on_error=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
fi
rara_install_packages
rara_build "$dir" "${opts[@]}"
cd "$dir"
ctest --output-on-failure -j "${RARA_JOBS:-$(nproc)}"
# Each test program once more, whole and shuffled, in one process each.
if [ "${1:-}" != "--sanitize" ]; then
  "$RARA_ROOT/tests/run_programs.sh" "$dir"
fi
