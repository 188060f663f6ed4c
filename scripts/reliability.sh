#!/usr/bin/env bash
# Reliability stage of CI: builds the libFuzzer targets (the fuzz preset) and runs each
# one for a bounded time from its committed seed corpus. A crash, a sanitizer report or
# a disagreement with a target's model fails the stage. The stress and fault-sweep tests
# run with the rest of the suite under every preset (scripts/test.sh).
#   QP_FUZZ_SECONDS  time per target (default 30)
#   QP_FUZZ_TARGETS  space-separated subset of targets to run (default: all built)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${QP_FUZZ_SECONDS:-30}
jobs=$(nproc)

echo "== fuzz"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

targets=${QP_FUZZ_TARGETS:-$(cd build/fuzz/fuzz && ls fuzz_* 2>/dev/null | grep -v '\.' | sed 's/^fuzz_//' || true)}
summary=()
status=0
for name in $targets; do
  binary=build/fuzz/fuzz/fuzz_$name
  seeds=fuzz/corpus/$name
  [[ -x $binary ]] || { echo "missing fuzz target $binary"; exit 1; }
  mkdir -p "$work/$name"
  log=$work/$name.log
  echo "-- fuzz_$name for ${seconds}s"
  # New inputs go to the scratch corpus; the committed seeds are only read.
  # Slow inputs (over 10 s) count as failures too: every target is meant to be fast.
  if ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
     "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="$work/$name-" "$work/$name" "$seeds" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    summary+=("fuzz_$name: ${runs:-?} executions, no crash")
  else
    status=1
    tail -n 60 "$log"
    for artifact in "$work/$name"-*; do
      [[ -e $artifact ]] && { echo "crashing input ($artifact):"; od -A d -t x1 "$artifact" | head -20; }
    done
    summary+=("fuzz_$name: FAILED")
  fi
done
printf '%s\n' "${summary[@]}"
exit $status
