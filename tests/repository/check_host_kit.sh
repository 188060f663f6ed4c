#!/usr/bin/env bash
# What a host's build and its review take from the unpacked release package besides the
# DLL: the header's version macros equal to the DLL's version resource; the notices of
# every component linked into the DLL (from its link map when there is one); README.txt
# naming only what is there; the CMake config package and the pkg-config file, which
# hold no path of the machine that built them, each linking a C host with mingw-w64
# (CMake with a plain toolchain of its own, as a host developer's), and the config
# package choosing MSVC's import library for an MSVC-style compiler; the example host
# built from the package through find_package with the default compiler
# x86_64-w64-mingw32-g++ (the win32 thread model). Every linked program must import
# the four functions by name from quorbel_print.dll.
#   tests/repository/check_host_kit.sh ROOT PACKAGE (the unpacked folder) [LINK_MAP]
set -euo pipefail
root=$(cd "$1" && pwd)
pkg=$(cd "$2" && pwd)
map=${3:-}
prefix=x86_64-w64-mingw32
work=$(mktemp -d)
# The Wine prefix of the example's run below, if one was made, is stopped first.
cleanup() {
  local status=$?
  if [[ -d $work/wineprefix ]]; then
    WINEPREFIX=$work/wineprefix wineserver -k 2>/dev/null || true
    WINEPREFIX=$work/wineprefix wineserver -w 2>/dev/null || true
  fi
  rm -rf "$work"
  exit $status
}
trap cleanup EXIT
fail() { echo "host kit: $*"; exit 1; }
dll=$pkg/bin/quorbel_print.dll
version=$(sed -n 's/^project(quorbel_print VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
want='QP_ClosePrint QP_GetPrintPhase QP_PollPrint QP_StartPrintV3 '
imports() { $prefix-objdump -p "$1" | sed -n '/DLL Name: quorbel_print.dll/,/^$/p' | grep -oE 'QP_[A-Za-z0-9]+' | sort | tr '\n' ' '; }
expect_imports() {  # expect_imports PROGRAM WHAT
  [[ $(imports "$1") == "$want" ]] || { $prefix-objdump -p "$1" | grep 'DLL Name'; fail "$2 does not import the four functions from quorbel_print.dll"; }
  echo "$2: imports the four functions from quorbel_print.dll"
}

# The header's version is the DLL's: FILEVERSION major,minor,patch,0 and QP_VERSION.
header=$(printf '#include "quorbel_print.h"\nQP_VERSION_MAJOR QP_VERSION_MINOR QP_VERSION_PATCH QP_VERSION\n' |
  $prefix-gcc -E -P -I"$pkg/include" - | tail -1)
read -r major minor patch number <<<"$header"
number=$(($number))
rc=$($prefix-windres -i "$dll" -O rc) || fail "no resources in bin/quorbel_print.dll"
file_version=$(sed -n 's/^ *FILEVERSION \([0-9]*\), *\([0-9]*\), *\([0-9]*\), *[0-9]*$/\1.\2.\3/p' <<<"$rc")
[[ $file_version == "$major.$minor.$patch" ]] ||
  fail "the header says $major.$minor.$patch, the DLL's version resource $file_version"
((number == major * 10000 + minor * 100 + patch)) || fail "QP_VERSION $number is not $major.$minor.$patch"
echo "version: the header's $major.$minor.$patch (QP_VERSION $number) is the DLL's FILEVERSION"

bash "$root/tests/repository/check_notices.sh" "$pkg/THIRD-PARTY-NOTICES.txt" $map

# README.txt: the version, and every path it lists is in the package.
grep -q "^quorbel_print $version for 64-bit Windows" "$pkg/README.txt" || fail "README.txt does not name version $version"
listed=$(grep -oE '^  [A-Za-z][A-Za-z0-9_.+/-]*' "$pkg/README.txt" | sed 's/^  //' | grep -E '[/.]')
[[ -n $listed ]] || fail "README.txt lists no files"
while read -r path; do
  [[ -e $pkg/$path ]] || fail "README.txt lists $path, which the package lacks"
done <<<"$listed"
echo "README.txt: $(wc -l <<<"$listed") paths listed, all there"

# No path of the building machine in the build-system files: they find the package
# from where they are.
for f in lib/cmake/quorbel_print/quorbel_print-config.cmake lib/cmake/quorbel_print/quorbel_print-config-version.cmake \
  lib/pkgconfig/quorbel_print.pc; do
  grep -nE "$root|/usr/|/home/|/tmp/|[A-Za-z]:[\\/]" "$pkg/$f" && fail "$f holds a path of the machine that built it"
done
echo "config package and .pc: no absolute paths"

# A C host, built through each of them.
cat >"$work/host.c" <<'SRC'
#include "quorbel_print.h"
int main(void) {
  int32_t status = 0;
  PrintSession* session = 0;
  QP_StartPrintV3_fn start = &QP_StartPrintV3;
  if (start(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.0, 0.0, 0, 0, 0, &session) >= 0) {
    QP_PollPrint(session, &status, &status, &status, &status);
    QP_ClosePrint(session);
  }
  return QP_GetPrintPhase(session) + status + (QP_VERSION < 10000);
}
SRC
# A host developer's own cross toolchain: Debian's default mingw-w64 compilers, packages
# found only under the target's root, as such toolchain files are usually written (hence
# quorbel_print_DIR rather than CMAKE_PREFIX_PATH).
cat >"$work/toolchain.cmake" <<EOF2
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $prefix-gcc)
set(CMAKE_CXX_COMPILER $prefix-g++)
set(CMAKE_RC_COMPILER $prefix-windres)
set(CMAKE_FIND_ROOT_PATH /usr/$prefix)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF2
mkdir -p "$work/cmake-host"
cp "$work/host.c" "$work/cmake-host/"
cat >"$work/cmake-host/CMakeLists.txt" <<'EOF2'
cmake_minimum_required(VERSION 3.21)
project(cmake_host C)
find_package(quorbel_print ${QP_VERSION} CONFIG REQUIRED)
add_executable(host host.c)
target_link_libraries(host PRIVATE quorbel_print::quorbel_print)
target_compile_options(host PRIVATE -std=c99 -Wall -Wextra -Werror -pedantic)
# The DLL beside the program, from the imported target's location.
add_custom_command(TARGET host POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_RUNTIME_DLLS:host> $<TARGET_FILE_DIR:host>)
# A request for the next major version is not met.
find_package(quorbel_print ${QP_NEXT_MAJOR} CONFIG QUIET)
file(WRITE ${CMAKE_BINARY_DIR}/found-next-major.txt "${quorbel_print_FOUND}")
EOF2
config=(-DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake" -Dquorbel_print_DIR="$pkg/lib/cmake/quorbel_print"
  -DQP_VERSION="$version" -DQP_NEXT_MAJOR=$((${version%%.*} + 1)))
cmake -S "$work/cmake-host" -B "$work/cmake-build" "${config[@]}" >"$work/cmake.log" 2>&1 ||
  { cat "$work/cmake.log"; fail "find_package(quorbel_print CONFIG REQUIRED) fails"; }
cmake --build "$work/cmake-build" >"$work/build.log" 2>&1 || { cat "$work/build.log"; fail "the CMake host does not build"; }
[[ $(cat "$work/cmake-build/found-next-major.txt") == 0 ]] ||
  fail "find_package(quorbel_print $((${version%%.*} + 1))) accepts version $version"
cmp -s "$work/cmake-build/quorbel_print.dll" "$dll" || fail "\$<TARGET_RUNTIME_DLLS> is not bin/quorbel_print.dll"
expect_imports "$work/cmake-build/host.exe" "C host through find_package"

# With an MSVC-style compiler the imported target takes MSVC's import library (which the
# package check links with lld-link): clang-14 run as clang-cl, configured only, since
# there is no MSVC runtime here to link a program against.
if command -v clang-14 >/dev/null && command -v lld-link-14 >/dev/null; then
  mkdir -p "$work/msvc-bin" "$work/msvc-host"
  ln -s "$(command -v clang-14)" "$work/msvc-bin/clang-cl"
  cat >"$work/msvc-toolchain.cmake" <<EOF2
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(CMAKE_C_COMPILER $work/msvc-bin/clang-cl)
set(CMAKE_C_COMPILER_TARGET x86_64-pc-windows-msvc)
set(CMAKE_LINKER lld-link-14)
set(CMAKE_C_COMPILER_FORCED TRUE)
set(CMAKE_C_SIZEOF_DATA_PTR 8)
EOF2
  cat >"$work/msvc-host/CMakeLists.txt" <<'EOF2'
cmake_minimum_required(VERSION 3.21)
project(msvc_host C)
find_package(quorbel_print CONFIG REQUIRED)
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/implib.txt
  CONTENT "$<TARGET_PROPERTY:quorbel_print::quorbel_print,IMPORTED_IMPLIB>")
EOF2
  cmake -S "$work/msvc-host" -B "$work/msvc-build" -DCMAKE_TOOLCHAIN_FILE="$work/msvc-toolchain.cmake" \
    -Dquorbel_print_DIR="$pkg/lib/cmake/quorbel_print" >"$work/msvc.log" 2>&1 ||
    { cat "$work/msvc.log"; fail "find_package(quorbel_print) fails with clang-cl"; }
  [[ $(cat "$work/msvc-build/implib.txt") == "$pkg/lib/quorbel_print.lib" ]] ||
    fail "with clang-cl the imported target links $(cat "$work/msvc-build/implib.txt"), not lib/quorbel_print.lib"
  echo "CMake with an MSVC-style compiler (clang-cl): the target links lib/quorbel_print.lib"
else
  [[ ${CI:-} == true ]] && fail "clang-14 or lld-link-14 is not installed"
  echo "clang-14 or lld-link-14 is not installed: the MSVC side of the config package is not checked"
fi

export PKG_CONFIG_LIBDIR=$pkg/lib/pkgconfig PKG_CONFIG_PATH=
[[ $(pkg-config --modversion quorbel_print) == "$version" ]] || fail "quorbel_print.pc does not say version $version"
read -ra flags <<<"$(pkg-config --cflags --libs quorbel_print)"
$prefix-gcc -std=c99 -Wall -Wextra -Werror -pedantic "$work/host.c" "${flags[@]}" -o "$work/host-pc.exe" ||
  fail "a C host does not build with pkg-config --cflags --libs quorbel_print (${flags[*]})"
expect_imports "$work/host-pc.exe" "C host through pkg-config"

# The example host as the package has it, with nothing but the toolchain given: it finds
# the package it sits in.
cmake -S "$pkg/examples/win32-host" -B "$work/example-build" -DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake" \
  >"$work/example.log" 2>&1 || { cat "$work/example.log"; fail "the example host does not configure in the package"; }
cmake --build "$work/example-build" >"$work/example-build.log" 2>&1 ||
  { cat "$work/example-build.log"; fail "the example host does not build with $prefix-g++ ($($prefix-g++ -v 2>&1 | grep 'Thread model'))"; }
expect_imports "$work/example-build/win32_host.exe" "example host ($($prefix-g++ -v 2>&1 | grep -o 'Thread model: .*'))"

# And it runs under Wine, in a prefix of its own, beside the package's DLL: past the check
# of the loaded DLL's version resource to its check of the folder it was given.
wine=$(command -v /usr/lib/wine/wine64 || command -v wine64 || true)
if [[ -z $wine ]]; then
  [[ ${CI:-} == true ]] && fail "wine64 is not installed"
  echo "wine64 is not installed: the example host built from the package is not run"
  exit 0
fi
cp "$dll" "$work/example-build/"
rc=0
output=$(WINEPREFIX=$work/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml=" \
  "$wine" "$work/example-build/win32_host.exe" 'C:\no-such-folder' 2>&1) || rc=$?
grep -q 'no-such-folder is not a folder' <<<"$output" && ((rc == 2)) ||
  { echo "$output"; fail "the example host built from the package gave exit status $rc under Wine"; }
echo "example host from the package under Wine: the DLL's version accepted, exit status 2 for a missing folder"
