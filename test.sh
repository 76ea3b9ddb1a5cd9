#!/usr/bin/env bash
# The same set-up as run.sh, then every test. --sanitize builds and tests in
# build-sanitize/ with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
RARA_ROOT="$(cd "$(dirname "$0")" && pwd)"
. "$RARA_ROOT/scripts_common.sh"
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
