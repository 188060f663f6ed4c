#!/usr/bin/env bash
# The project has one version, project(quorbel_print VERSION ...) in CMakeLists.txt: the
# DLL's version resource is made from it (cmake/version.rc.in), and the hosts' header
# must carry the same numbers, with QP_VERSION = major * 10000 + minor * 100 + patch
# (minor and patch below 100, so that the one number orders versions). CHANGELOG.md has
# an entry for it. The package check compares the header with the built DLL's resource.
#   tests/repository/check_version.sh ROOT
set -euo pipefail
root=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "version: $*"; exit 1; }
version=$(sed -n 's/^project(quorbel_print VERSION \([0-9]*\.[0-9]*\.[0-9]*\)[ )].*/\1/p' "$root/CMakeLists.txt")
[[ -n $version ]] || fail "no project(quorbel_print VERSION major.minor.patch ...) in CMakeLists.txt"
IFS=. read -r major minor patch <<<"$version"
((minor < 100 && patch < 100)) || fail "$version: minor and patch must stay below 100 for QP_VERSION"

# The header's numbers as a compiler reads them, from the header alone.
cat >"$work/version.c" <<'SRC'
#include <stdio.h>
#include "quorbel_print.h"
int main(void) {
  printf("%d.%d.%d %ld\n", QP_VERSION_MAJOR, QP_VERSION_MINOR, QP_VERSION_PATCH, (long)QP_VERSION);
  return 0;
}
SRC
cc -std=c99 -Wall -Werror -I"$root/include" "$work/version.c" -o "$work/version"
read -r header_version header_number < <("$work/version")
[[ $header_version == "$version" ]] ||
  fail "include/quorbel_print.h says $header_version, CMakeLists.txt's project version is $version"
want_number=$((10#$major * 10000 + 10#$minor * 100 + 10#$patch))
((header_number == want_number)) || fail "QP_VERSION is $header_number, $version makes $want_number"
grep -q '@PROJECT_VERSION_MAJOR@,@PROJECT_VERSION_MINOR@,@PROJECT_VERSION_PATCH@,0' "$root/cmake/version.rc.in" ||
  fail "cmake/version.rc.in does not take FILEVERSION from the project version"
grep -qE "^## \[?$version\]?( |$)" "$root/CHANGELOG.md" || fail "CHANGELOG.md has no entry for $version"
echo "version $version (QP_VERSION $header_number): the header, the project and CHANGELOG.md agree"
