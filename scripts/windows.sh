#!/usr/bin/env bash
# Windows stage of CI: builds quorbel_print.dll and its Windows tests with mingw-w64 (the
# windows preset), checks the DLL's exports and imports, and runs the Win32-facing unit
# tests and the host test under Wine. Everything runs inside a virtual X display, since
# Wine makes real windows and Direct3D devices only with one. The Wine prefix lives in
# build/windows/wineprefix; no Wine process is left when the stage ends.
#   QP_JOBS  parallel build and test jobs (default: the number of processors)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
jobs=${QP_JOBS:-$(nproc)}
# Without Mono and Gecko: a fresh prefix would otherwise offer to install them.
export WINEPREFIX=$PWD/build/windows/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml="
wine=/usr/lib/wine/wine64
[[ -x $wine ]] || wine=$(command -v wine64 || command -v wine)

echo "== windows"
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"

# A wineserver left from another display would serve this run without one.
wineserver -k 2>/dev/null || true
trap 'wineserver -k 2>/dev/null || true; wineserver -w 2>/dev/null || true' EXIT
# shellcheck disable=SC2016
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  set -u
  # Make the prefix once, before tests start in parallel on it.
  "$1" cmd /c exit >/dev/null 2>&1 || true
  ctest --preset windows -j "$2"
  status=$?
  wineserver -k 2>/dev/null
  wineserver -w 2>/dev/null
  exit $status' windows-stage "$wine" "$jobs"

# The release package, built from its own preset as a release is, and checked as a host
# developer unpacks it.
echo "== windows: release package"
cmake --preset windows-release >/dev/null
cmake --build --preset windows-release -j "$jobs" >/dev/null
cpack --preset windows-release >/dev/null
bash tests/repository/check_package.sh . build/windows-release/package
echo "== windows: passed"
