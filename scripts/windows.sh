#!/usr/bin/env bash
# Windows stage of CI: builds quorbel_print.dll, the print system component
# (qpprintsystem.dll, test equipment) and the Windows tests with clang and lld for
# mingw-w64 (the windows preset, the release's toolchain and flags), checks the DLL's
# exports and imports, and runs under Wine the Win32-facing unit tests, the host test,
# and the scenarios driving the real DLL through the component; then builds the release
# package, checks it with its PDB, and builds the release again from a copy of the
# checkout elsewhere, which must give the same bytes. Everything runs inside a virtual X display, since Wine makes real windows
# and Direct3D devices only with one. Two fresh Wine prefixes in build/windows:
# wineprefix, where no print system is registered (as in Wine), and wineprefix-printing,
# where the component is; no Wine process is left when the stage ends.
#   QP_JOBS  parallel build and test jobs (default: the number of processors)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
jobs=${QP_JOBS:-$(nproc)}
# Without Mono and Gecko: a fresh prefix would otherwise offer to install them.
export WINEPREFIX=$PWD/build/windows/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml="
wine=/usr/lib/wine/wine64
[[ -x $wine ]] || wine=$(command -v wine64 || command -v wine)

# A build folder configured before the Windows build moved from gcc to clang keeps gcc
# in its cache, which a new configure does not change: such folders start afresh.
for dir in build/windows build/windows-release; do
  if [[ -f $dir/CMakeCache.txt ]] && ! grep -qs 'CMAKE_CXX_COMPILER_ID "Clang"' "$dir"/CMakeFiles/*/CMakeCXXCompiler.cmake; then
    echo "$dir was configured with another compiler: removed"
    rm -rf "$dir"
  fi
done

echo "== windows"
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"

# Stops the Wine processes of both prefixes. A wineserver left from another display
# would serve this run without one.
stop_wine() {
  for prefix in "$WINEPREFIX" "$WINEPREFIX-printing"; do
    WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
    WINEPREFIX=$prefix wineserver -w 2>/dev/null || true
  done
}
stop_wine
trap stop_wine EXIT
# The component's prefix is made afresh every time, so that only this build's
# registration is in it.
rm -rf "$WINEPREFIX-printing"
# shellcheck disable=SC2016
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  set -u
  # Make the prefixes, before tests start in parallel on them. Now and then Wine leaves a
  # new prefix half made (no system32 DLLs, and every program then fails with "could not
  # load kernel32.dll"): such a prefix is made again, up to three times.
  for prefix in "$WINEPREFIX" "$WINEPREFIX-printing"; do
    for attempt in 1 2 3; do
      WINEPREFIX=$prefix "$1" cmd /c exit >"$prefix.log" 2>&1 || true
      WINEPREFIX=$prefix wineserver -w 2>/dev/null
      [[ -f $prefix/drive_c/windows/system32/kernel32.dll ]] && break
      echo "windows: Wine prefix $prefix half made (attempt $attempt):"
      tail -n 20 "$prefix.log"
      WINEPREFIX=$prefix wineserver -k 2>/dev/null
      WINEPREFIX=$prefix wineserver -w 2>/dev/null
      rm -rf "$prefix"
    done
  done
  ctest --preset windows -j "$2"
  status=$?
  for prefix in "$WINEPREFIX" "$WINEPREFIX-printing"; do
    WINEPREFIX=$prefix wineserver -k 2>/dev/null
    WINEPREFIX=$prefix wineserver -w 2>/dev/null
  done
  exit $status' windows-stage "$wine" "$jobs"

# The release package, built from its own preset as a release is, and checked as a host
# developer unpacks it.
echo "== windows: release package"
cmake --preset windows-release >/dev/null
cmake --build --preset windows-release -j "$jobs" >/dev/null
cpack --preset windows-release >/dev/null
bash tests/repository/check_package.sh . build/windows-release/package
# What ships is what was tested: the DLL the Wine tests ran (the windows preset's) and
# the release's, before it is stripped, are the same bytes.
if ! cmp build/windows/quorbel_print.dll build/windows-release/quorbel_print.dll; then
  echo "the release's quorbel_print.dll is not the one the Windows tests ran"
  exit 1
fi
echo "release: quorbel_print.dll is the DLL the Windows tests ran"
# The same release files again from a copy of the checkout in another folder.
echo "== windows: reproducible release"
bash tests/windows/check_reproducible.sh . "$jobs"
echo "== windows: passed"
