#!/usr/bin/env bash
# Compiles every product source for Windows, syntax only, against the mingw-w64 headers
# and the project's own declarations of what those headers lack. Exit status 77 when the
# cross compiler is not installed (reported as skipped), 1 when any file has an error or
# a warning.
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
files=("$@")
((${#files[@]})) || mapfile -t files < <(ls session/*.cpp dialog/*.cpp settings/*.cpp document/*.cpp 2>/dev/null)
errors=0 warnings=0 failed=0 status=0
for f in "${files[@]}"; do
  # -Werror is left out so that warnings are counted as warnings; any of them fails the check.
  out=$("$compiler" -fsyntax-only -std=c++20 -Wall -Wextra -Wno-unused-parameter -I"$root" "$f" 2>&1)
  status=$?
  e=$(grep -cE ': (fatal )?error: ' <<<"$out")
  w=$(grep -c ': warning: ' <<<"$out")
  # A failed compile without a counted diagnostic is still an error.
  ((status != 0 && e == 0)) && e=1
  if ((e || w)); then
    echo "$out"
    echo "$f: $e errors, $w warnings"
    failed=$((failed + 1))
  fi
  errors=$((errors + e))
  warnings=$((warnings + w))
done
echo "windows syntax check: ${#files[@]} files, $errors errors, $warnings warnings"
((failed == 0 && errors == 0 && warnings == 0))
