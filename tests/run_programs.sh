#!/usr/bin/env bash
# Runs every test program of BUILD_DIR once whole, in a shuffled order, as a
# developer runs them: ctest gives each test a process of its own, which
# hides a test that depends on what an earlier one left behind or that ends
# the process. Each program must reach gtest's closing "[  PASSED  ]" line
# and must not leave its premature-exit file behind. RARA_JOBS programs run
# at a time; the logs go to BUILD_DIR/tests/whole/.
#   run_programs.sh BUILD_DIR [PROGRAM...]
set -uo pipefail
build="$(cd "$1" && pwd)"
shift
programs=("$@")
if [ ${#programs[@]} -eq 0 ]; then
  for p in "$build"/tests/test_*; do
    [ -x "$p" ] && [ -f "$p" ] && programs+=("$(basename "$p")")
  done
fi
logs="$build/tests/whole"
mkdir -p "$logs"

run_one() {
  local name="$1" build="$2" logs="$3"
  local exit_file="$logs/$name.premature"
  rm -f "$exit_file"
  # ctest runs the programs from their own folder: so does this.
  # RARA_WHOLE_RUN: the tests that run in a process of their own (whole
  # races, a started game) are skipped; ctest ran them, and they cannot
  # depend on another test.
  (cd "$build/tests" && GTEST_PREMATURE_EXIT_FILE="$exit_file" RARA_WHOLE_RUN=1 \
    "./$name" --gtest_shuffle >"$logs/$name.log" 2>&1)
  local rc=$?
  local why=""
  if [ $rc -ne 0 ]; then
    why="exit code $rc"
  elif [ -e "$exit_file" ]; then
    why="it ended before its last test"
  elif ! grep -q '^\[  PASSED  \] ' "$logs/$name.log"; then
    why="no closing [  PASSED  ] line"
  fi
  if [ -n "$why" ]; then
    echo "FAILED whole run of $name: $why ($(grep -m1 'Randomizing' "$logs/$name.log"))"
    grep -E '^\[  FAILED  \]|^\[ RUN      \]' "$logs/$name.log" | tail -5
    echo "  log: $logs/$name.log"
    return 1
  fi
  echo "whole run of $name passed"
}
export -f run_one
printf '%s\n' "${programs[@]}" |
  xargs -P "${RARA_JOBS:-$(nproc)}" -I{} bash -c 'run_one "$@"' _ {} "$build" "$logs"
