#!/usr/bin/env bash
# The test command: builds and runs the whole suite under the default preset, the
# AddressSanitizer preset (with leak detection) and the ThreadSanitizer preset.
# Every preset runs even when an earlier one fails; the exit status is non-zero when
# any build or any test failed.
#   QP_JOBS     parallel build and test jobs (default: the number of processors)
#   QP_PRESETS  presets to run (default: "default asan tsan")
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
jobs=${QP_JOBS:-$(nproc)}
failed=()
for preset in ${QP_PRESETS:-default asan tsan}; do
  echo "== $preset"
  if cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset" -j "$jobs" &&
     ctest --preset "$preset" -j "$jobs"; then
    echo "== $preset: passed"
  else
    echo "== $preset: FAILED"
    failed+=("$preset")
  fi
done
if ((${#failed[@]})); then
  echo "failed presets: ${failed[*]}"
  exit 1
fi
echo "all presets passed"
