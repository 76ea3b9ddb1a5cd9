#!/usr/bin/env bash
# Runs every fuzz target built in BUILD_DIR/fuzz for SECONDS each on its seed
# corpus, RARA_JOBS at a time; fails when any target reports a finding (a
# crash, a sanitizer report, a leak of memory past the limits, a hang).
#   run_targets.sh BUILD_DIR SECONDS [TARGET...]
# Paths are absolute: the targets work in a private folder of their own.
set -uo pipefail
build="$(cd "$1" && pwd)"
seconds="$2"
shift 2
fuzz="$build/fuzz"
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for t in "$fuzz"/fuzz_*; do
    [ -x "$t" ] && targets+=("$(basename "$t")")
  done
fi
mkdir -p "$fuzz/corpus" "$fuzz/findings" "$fuzz/logs"
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=0:allocator_may_return_null=0"
# The targets write their inputs and settings files many times a second: into
# memory where the machine has it, not onto the disk.
[ -d /dev/shm ] && [ -w /dev/shm ] && export TMPDIR=/dev/shm
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

run_one() {
  local name="$1" fuzz="$2" seconds="$3"
  mkdir -p "$fuzz/corpus/$name" "$fuzz/findings/$name"
  # A new input the run finds goes into corpus/, the seeds stay as written.
  "$fuzz/$name" "$fuzz/corpus/$name" "$fuzz/seeds/$name" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=512 \
    -close_fd_mask=3 -detect_leaks=0 -print_final_stats=1 \
    -artifact_prefix="$fuzz/findings/$name/" >"$fuzz/logs/$name.log" 2>&1
  local rc=$?
  local execs
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$fuzz/logs/$name.log" | grep -o '[0-9]*$')
  if [ $rc -eq 0 ]; then
    echo "fuzz $name: ${execs:-?} inputs, no finding"
  else
    echo "fuzz $name: FINDING (exit $rc), log $fuzz/logs/$name.log"
  fi
  return $rc
}
export -f run_one

printf '%s\n' "${targets[@]}" |
  xargs -P "${RARA_JOBS:-$(nproc)}" -I{} bash -c 'run_one "$@"' _ {} "$fuzz" "$seconds"
rc=$?
if [ $rc -ne 0 ]; then
  for name in "${targets[@]}"; do
    if grep -q -E '^==[0-9]+==ERROR|runtime error|deadly signal|out-of-memory|timeout|fuzz finding' \
      "$fuzz/logs/$name.log"; then
      echo "---- $name"
      grep -E -A30 '^==[0-9]+==ERROR|runtime error|deadly signal|out-of-memory|timeout|fuzz finding' \
        "$fuzz/logs/$name.log" | head -60
      ls "$fuzz/findings/$name"
    fi
  done
  exit 1
fi
