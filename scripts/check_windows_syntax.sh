#!/usr/bin/env bash
# Compiles every product source for Windows, syntax only, with the project's warnings,
# against the mingw-w64 headers and the project's own declarations of what those headers
# lack; and the hosts' header on its own, against the SDK alone. Prints each failing
# file's diagnostics and the totals. Exit status 77 when the cross compiler is not
# installed (the test reports it as skipped; under CI=true that is a failure, 1), 1 when
# any file has an error or a warning.
#   scripts/check_windows_syntax.sh [ROOT] [FILE...]
#   QP_MINGW_CXX  the compiler (default x86_64-w64-mingw32-g++-posix)
#   QP_JOBS       compiles at a time (default: the number of processors)
set -uo pipefail
root=$(cd "${1:-$(dirname "$0")/..}" && pwd)
shift $(($# > 0 ? 1 : 0))
compiler=${QP_MINGW_CXX:-x86_64-w64-mingw32-g++-posix}
if ! command -v "$compiler" >/dev/null; then
  echo "$compiler is not installed (package g++-mingw-w64-x86-64, scripts/deps.sh installs it)"
  [[ ${CI:-} == true ]] && exit 1
  echo "skipped"
  exit 77
fi
cd "$root"
jobs=${QP_JOBS:-$(nproc)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# -Werror is left out so that warnings are counted; any warning fails the check.
flags=(-fsyntax-only -std=c++20 -Wall -Wextra -Wno-unused-parameter)

names=()
# start NAME COMMAND...: runs one compile in the background, its output and status kept.
start() {
  local i=${#names[@]}
  names+=("$1")
  shift
  while (($(jobs -rp | wc -l) >= jobs)); do wait -n; done
  ("$@" >"$work/$i.out" 2>&1; echo $? >"$work/$i.status") &
}

sources=("$@")
if ((${#sources[@]} == 0)); then
  # The product's sources as both builds compile them.
  mapfile -t sources < <(grep -E '^[[:space:]]+[A-Za-z0-9_./-]+\.cpp[[:space:]]*$' cmake/product_sources.cmake | tr -d ' \t')
  # Without the repository on the include path: the header needs nothing of the stand-in.
  # It is included from a wrapper so that #pragma once is not in the main file.
  printf '#include "%s/include/quorbel_print.h"\n' "$root" >"$work/header.cpp"
  start include/quorbel_print.h "$compiler" "${flags[@]}" "$work/header.cpp"
fi
for f in "${sources[@]}"; do
  start "$f" "$compiler" "${flags[@]}" -I"$root" "$f"
done
wait

errors=0 warnings=0
for i in "${!names[@]}"; do
  e=$(grep -cE ': (fatal )?error: ' "$work/$i.out")
  w=$(grep -c ': warning: ' "$work/$i.out")
  # A failed compile without a counted diagnostic is still an error.
  (($(cat "$work/$i.status") != 0 && e == 0)) && e=1
  if ((e || w)); then
    cat "$work/$i.out"
    echo "${names[$i]}: $e errors, $w warnings"
  fi
  errors=$((errors + e)) warnings=$((warnings + w))
done
echo "windows syntax check: ${#names[@]} files, $errors errors, $warnings warnings"
((errors == 0 && warnings == 0))
