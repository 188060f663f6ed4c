#!/usr/bin/env bash
# The unload host under Wine, in the prefix where the print system component is
# registered: ROUNDS rounds of load, print, close and free in each delivery mode, both at
# once, beside BUSY processes that keep the processors busy for the run and no longer.
# Every round must be submitted and neither host may crash.
#   tests/windows/unload_host_test.sh WINE HOST_EXE PAGE_IMAGE   (WINEPREFIX: the component's)
#   QP_UNLOAD_ROUNDS (30), QP_UNLOAD_SECONDS (150: each host stops then), QP_UNLOAD_BUSY (4)
set -uo pipefail
wine=$1 host=$(realpath "$2") image=$(realpath "$3")
rounds=${QP_UNLOAD_ROUNDS:-30} seconds=${QP_UNLOAD_SECONDS:-150} busy=${QP_UNLOAD_BUSY:-4}
work=$(mktemp -d)
busy_pids=()
stop_busy() {
  ((${#busy_pids[@]})) && kill "${busy_pids[@]}" 2>/dev/null
  wait "${busy_pids[@]}" 2>/dev/null
  busy_pids=()
}
trap 'stop_busy; rm -rf "$work"' EXIT
windows() { printf 'Z:%s' "${1//\//\\}"; }

# Busy processes, each ended by timeout at the latest when the hosts must have stopped.
for ((i = 0; i < busy; ++i)); do
  timeout $((seconds + 60)) sh -c 'while :; do :; done' &
  busy_pids+=($!)
done

run() {
  local mode=$1 rc
  QP_APARTMENT_DELIVERY=$mode "$wine" "$host" "$rounds" "$seconds" "$(windows "$image")" >"$work/$mode.log" 2>&1
  rc=$?
  if [[ $rc == 0 ]] && grep -q "^unload: [0-9]* rounds of $rounds played, 0 failed" "$work/$mode.log"; then
    echo "ok: $mode delivery: $(grep '^unload:' "$work/$mode.log")"
  else
    echo "FAILED: $mode delivery: exit status $rc, output:"
    cat "$work/$mode.log"
    return 1
  fi
}
run direct &
direct=$!
run message &
message=$!
failures=0
wait $direct || failures=$((failures + 1))
wait $message || failures=$((failures + 1))
stop_busy
((failures == 0))
