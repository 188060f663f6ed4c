#!/usr/bin/env bash
# The release package as a host developer unpacks it: its listing; a stripped DLL that
# exports the four functions and carries the version resource of the project's version;
# a debug link that resolves to the shipped .debug file (name and CRC) holding the
# exports' debug information; the PDB that the DLL names, and no folder of the build
# machine in either (check_pdb.sh); import libraries that a mingw-w64 link and an
# MSVC-style link (lld-link, which reads import libraries as link.exe does) both take.
#   tests/repository/check_package.sh ROOT PACKAGE_DIR (where cpack wrote the zip)
set -euo pipefail
root=$(cd "$1" && pwd)
package_dir=$2
prefix=x86_64-w64-mingw32
lld_link=$(command -v lld-link-14 || command -v /usr/lib/llvm-14/bin/lld-link || command -v lld-link || true)
version=$(sed -n 's/^project(quorbel_print VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[[ -n $version ]] || { echo "no project version in CMakeLists.txt"; exit 1; }
top=quorbel_print-$version-win64
zip=$package_dir/$top.zip
[[ -f $zip ]] || { echo "no $top.zip in $package_dir: $(ls "$package_dir" 2>&1)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "package: $*"; exit 1; }

# Listing: exactly these files, the example host's sources as in the repository.
expected=$( (printf '%s\n' LICENSE bin/quorbel_print.dll bin/quorbel_print.dll.debug bin/quorbel_print.pdb doc/host-guide.md \
  include/quorbel_print.h lib/libquorbel_print.dll.a lib/quorbel_print.def lib/quorbel_print.lib
  # What a host's build system and review look for (check_host_kit.sh below).
  printf '%s\n' README.txt CHANGELOG.md THIRD-PARTY-NOTICES.txt lib/cmake/quorbel_print/quorbel_print-config.cmake \
    lib/cmake/quorbel_print/quorbel_print-config-version.cmake lib/pkgconfig/quorbel_print.pc
  (cd "$root" && find examples/win32-host -type f)) | sed "s|^|$top/|" | sort)
actual=$(unzip -Z1 "$zip" | grep -v '/$' | sort)
if [[ $actual != "$expected" ]]; then
  diff <(echo "$expected") <(echo "$actual") || true
  fail "unexpected listing"
fi
echo "listing: $(wc -l <<<"$actual") files under $top/"
unzip -q "$zip" -d "$work"
pkg=$work/$top
cmp -s "$pkg/include/quorbel_print.h" "$root/include/quorbel_print.h" || fail "the header is not the repository's"
cmp -s "$pkg/lib/quorbel_print.def" "$root/include/quorbel_print.def" || fail "the .def file is not the repository's"
for f in CHANGELOG.md THIRD-PARTY-NOTICES.txt:packaging/THIRD-PARTY-NOTICES.txt; do
  cmp -s "$pkg/${f%%:*}" "$root/${f#*:}" || fail "${f%%:*} is not the repository's ${f#*:}"
done
dll=$pkg/bin/quorbel_print.dll

# Stripped: no debug sections, no symbol table; still the four exports and system imports only.
sections=$($prefix-objdump -h "$dll")
grep -qE ' \.debug_' <<<"$sections" && fail "bin/quorbel_print.dll still has debug sections"
$prefix-objdump -t "$dll" | grep -qx 'no symbols' || fail "bin/quorbel_print.dll still has a symbol table"
bash "$root/tests/repository/check_exports.sh" "$dll" $prefix-objdump
echo "stripped: $(stat -c %s "$dll") bytes"

# Version resource: numbers and texts from the project's version.
rc=$($prefix-windres -i "$dll" -O rc) || fail "no resources in bin/quorbel_print.dll"
IFS=. read -r major minor patch <<<"$version"
for line in "FILEVERSION $major, $minor, $patch, 0" "PRODUCTVERSION $major, $minor, $patch, 0" \
  "VALUE \"FileVersion\", \"$version\"" "VALUE \"ProductVersion\", \"$version\"" \
  'VALUE "ProductName", "quorbel_print"' 'VALUE "FileDescription", "quorbel_print print preview bridge"' \
  'VALUE "OriginalFilename", "quorbel_print.dll"' \
  'VALUE "LegalCopyright", "Copyright (c) 2026 The quorbel_print developers"'; do
  grep -qF "$line" <<<"$rc" || { echo "$rc"; fail "the version resource lacks: $line"; }
done
echo "version resource: $version"

# Debug link: names the shipped file, its CRC is that file's (gzip's trailer holds the same
# CRC-32), objdump follows it, and the file holds the debug information of the exports.
links=$(cd "$pkg/bin" && $prefix-objdump -Wk quorbel_print.dll 2>&1)
grep -q 'Separate debug info file: quorbel_print.dll.debug$' <<<"$links" || { echo "$links"; fail "no debug link to quorbel_print.dll.debug"; }
link_crc=$(sed -n 's/^ *CRC value: 0x\([0-9a-f]*\)$/\1/p' <<<"$links")
file_crc=$(gzip -c "$pkg/bin/quorbel_print.dll.debug" | tail -c8 | od -An -tx4 -N4 | tr -d ' ')
((16#$link_crc == 16#$file_crc)) || fail "debug link CRC 0x$link_crc, the .debug file's CRC 0x$file_crc"
grep -q 'Found separate debug info file' <<<"$links" || { echo "$links"; fail "objdump does not resolve the debug link"; }
grep -q 'CRC does not match' <<<"$links" && fail "objdump refuses the .debug file's CRC"
$prefix-objdump --dwarf=info "$pkg/bin/quorbel_print.dll.debug" >"$work/dwarf.txt"
for f in QP_StartPrintV3 QP_PollPrint QP_GetPrintPhase QP_ClosePrint; do
  grep -q "DW_AT_name *: ${f}\$\|DW_AT_name *: ([a-z]* string[^)]*): ${f}\$" "$work/dwarf.txt" ||
    fail "the .debug file has no debug information for $f"
done
echo "debug link: quorbel_print.dll.debug, CRC 0x$file_crc"
bash "$root/tests/repository/check_pdb.sh" "$root" "$pkg/bin" "$version" "$(cd "$package_dir/.." && pwd)"

# Import libraries: a C host calling the four functions links with each of them.
cat >"$work/host.c" <<'SRC'
#include "quorbel_print.h"
int HostCalls(void) {
  int32_t status = 0;
  PrintSession* session = 0;
  QP_StartPrintV3(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.0, 0.0, 0, 0, 0, &session);
  QP_PollPrint(session, &status, &status, &status, &status);
  QP_ClosePrint(session);
  return QP_GetPrintPhase(session) + status;
}
SRC
$prefix-gcc-posix -std=c99 -O2 -fno-asynchronous-unwind-tables -I"$pkg/include" -c "$work/host.c" -o "$work/host.o"
echo 'int HostCalls(void); int main(void) { return HostCalls(); }' >"$work/main.c"
$prefix-gcc-posix "$work/main.c" "$work/host.o" -L"$pkg/lib" -lquorbel_print -o "$work/host-mingw.exe" ||
  fail "lib/libquorbel_print.dll.a does not link a mingw-w64 host"
imports() { $prefix-objdump -p "$1" | sed -n '/DLL Name: quorbel_print.dll/,/^$/p' | grep -oE 'QP_[A-Za-z0-9]+' | sort | tr '\n' ' '; }
want='QP_ClosePrint QP_GetPrintPhase QP_PollPrint QP_StartPrintV3 '
[[ $(imports "$work/host-mingw.exe") == "$want" ]] || fail "the mingw-w64 host does not import the four functions by name"
echo "lib/libquorbel_print.dll.a: a mingw-w64 host links"

# The host kit: version macros against the version resource, the notices against the
# DLL's link map (in the build folder above the package's), README.txt, the CMake config
# package, the .pc file and the example host built from the package.
link_map=$package_dir/../quorbel_print.dll.map
if [[ ! -f $link_map ]]; then
  [[ ${CI:-} == true ]] && fail "no link map of the DLL at $link_map"
  link_map=
fi
bash "$root/tests/repository/check_host_kit.sh" "$root" "$pkg" $link_map

if [[ -z $lld_link ]]; then
  [[ ${CI:-} == true ]] && fail "lld-link is not installed (package lld-14)"
  echo "lld-link is not installed: lib/quorbel_print.lib not checked"
  exit 0
fi
msvc_link=("$lld_link" /nologo /entry:HostCalls /subsystem:console /nodefaultlib "$work/host.o")
if "${msvc_link[@]}" /out:"$work/unlinked.exe" >/dev/null 2>&1; then fail "the host links without an import library"; fi
"${msvc_link[@]}" /out:"$work/host-msvc.exe" "$pkg/lib/quorbel_print.lib" || fail "lib/quorbel_print.lib does not link with lld-link"
[[ $(imports "$work/host-msvc.exe") == "$want" ]] || fail "the lld-link host does not import the four functions by name"
echo "lib/quorbel_print.lib: an MSVC-style link (lld-link) takes it"
echo "package $top.zip: passed"
