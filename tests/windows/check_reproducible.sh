#!/usr/bin/env bash
# Two builds of the release from two folders give the same bytes: the checkout is copied
# to a folder of another name and depth, its windows-release preset builds the release
# files there, and the shipped DLL, its PDB and its DWARF file (and the DLL as linked)
# must equal those of ROOT's own build, which must be built already.
#   tests/windows/check_reproducible.sh ROOT [JOBS]
set -euo pipefail
root=$(cd "$1" && pwd)
jobs=${2:-$(nproc)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
copy=$work/another/checkout-of-quorbel_print
mkdir -p "$copy"
# The sources as they are, without any build folder.
tar -C "$root" --exclude=./build --exclude=./.git -cf - . | tar -C "$copy" -xf -
(cd "$copy" && cmake --preset windows-release >/dev/null &&
  cmake --build --preset windows-release -j "$jobs" --target quorbel_print_release >/dev/null)
first=$root/build/windows-release
second=$copy/build/windows-release
status=0
for f in release/quorbel_print.dll quorbel_print.pdb release/quorbel_print.dll.debug quorbel_print.dll; do
  if cmp -s "$first/$f" "$second/$f"; then
    echo "reproducible: $f ($(stat -c %s "$first/$f") bytes) is the same from $copy"
  else
    echo "reproducible: $f differs between $first and $second:"
    cmp "$first/$f" "$second/$f" | head -3 || true
    status=1
  fi
done
exit $status
