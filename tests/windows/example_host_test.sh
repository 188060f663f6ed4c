#!/usr/bin/env bash
# The example host (examples/win32-host) under Wine, whose prefix has no print manager:
# it must find its pages, open its window and pipes, and then fail the start cleanly with
# REGDB_E_CLASSNOTREG, saying so, with exit status 1; bad usage and bad input give 2.
#   tests/windows/example_host_test.sh WINE HOST_EXE PAGE_PNG
set -uo pipefail
wine=$1 host=$2 page=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
windows() { printf 'Z:%s' "${1//\//\\}"; }
failures=0
# expect STATUS PATTERN ARGS...: runs the host, checks its exit status and that its output
# (stdout and stderr) matches PATTERN.
expect() {
  local status=$1 pattern=$2
  shift 2
  local output rc
  output=$("$wine" "$host" "$@" 2>&1)
  rc=$?
  if [[ $rc != "$status" ]] || ! grep -qE "$pattern" <<<"$output"; then
    echo "FAILED: win32_host $* gave exit status $rc (expected $status), output:"
    echo "$output"
    failures=$((failures + 1))
  else
    echo "ok: win32_host $* -> $status: $(grep -E "$pattern" <<<"$output" | head -1)"
  fi
}

mkdir -p "$work/pages" "$work/empty" "$work/broken"
cp "$page" "$work/pages/1.png"
cp "$page" "$work/pages/2.png"
echo "not an image" >"$work/pages/notes.txt"  # not a page: skipped by its extension
echo "not an image" >"$work/broken/1.png"

expect 1 '^cannot start printing: 0x80040154: this Windows has no print manager' "$(windows "$work/pages")"
expect 2 '^usage: win32_host FOLDER'
expect 2 '^usage: win32_host FOLDER' "$(windows "$work/pages")" extra
expect 2 'is not a folder' "$(windows "$work/missing")"
expect 2 'is not a folder' "$(windows "$work/pages/1.png")"
expect 2 'holds no page images' "$(windows "$work/empty")"
expect 2 '1.png cannot be read as an image: 0x[0-9A-F]{8}' "$(windows "$work/broken")"
# Nothing of the run is left in the temporary folder.
left=$("$wine" cmd /c "dir /b %TEMP%\\quorbel-win32-host-*" 2>/dev/null | tr -d '\r')
if [[ -n $left ]]; then
  echo "FAILED: the host left its page cache behind: $left"
  failures=$((failures + 1))
fi
((failures == 0))
