#!/usr/bin/env bash
# Compiles every product source for Windows, syntax only, with the project's warnings,
# against the mingw-w64 headers and the project's own declarations of what those headers
# lack; and the hosts' header on its own, against the SDK alone. Prints each file's
# diagnostics and the totals. Exit status 77 when the cross compiler is not installed
# (the test reports it as skipped), 1 when any file has an error or a warning.
#   scripts/check_windows_syntax.sh [ROOT] [FILE...]
set -uo pipefail
root=$(cd "${1:-$(dirname "$0")/..}" && pwd)
shift $(($# > 0 ? 1 : 0))
compiler=${QP_MINGW_CXX:-x86_64-w64-mingw32-g++-posix}
if ! command -v "$compiler" >/dev/null; then
  echo "$compiler is not installed (package g++-mingw-w64-x86-64): skipped"
  exit 77
fi
cd "$root"
# -Werror is left out so that warnings are counted; any warning fails the check.
flags=(-fsyntax-only -std=c++20 -Wall -Wextra -Wno-unused-parameter)
files=0 errors=0 warnings=0

# check NAME COMMAND...: runs one compile and counts its diagnostics.
check() {
  local name=$1 out status e w
  shift
  out=$("$@" 2>&1)
  status=$?
  e=$(grep -cE ': (fatal )?error: ' <<<"$out")
  w=$(grep -c ': warning: ' <<<"$out")
  # A failed compile without a counted diagnostic is still an error.
  ((status != 0 && e == 0)) && e=1
  if ((e || w)); then
    echo "$out"
    echo "$name: $e errors, $w warnings"
  fi
  files=$((files + 1)) errors=$((errors + e)) warnings=$((warnings + w))
}

sources=("$@")
if ((${#sources[@]} == 0)); then
  mapfile -t sources < <(ls session/*.cpp dialog/*.cpp settings/*.cpp document/*.cpp 2>/dev/null)
  # Without the repository on the include path: the header needs nothing of the stand-in.
  # The wrapper includes it so that #pragma once is not in the main file.
  check include/quorbel_print.h "$compiler" "${flags[@]}" -x c++ - <<<"#include \"$root/include/quorbel_print.h\""
fi
for f in "${sources[@]}"; do
  check "$f" "$compiler" "${flags[@]}" -I"$root" "$f"
done
echo "windows syntax check: $files files, $errors errors, $warnings warnings"
((errors == 0 && warnings == 0))
