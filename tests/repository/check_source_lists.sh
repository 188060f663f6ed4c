#!/usr/bin/env bash
# Every source file builds because a list names it: the product's in
# cmake/product_sources.cmake (both builds compile that one list), the stand-in's and the
# test equipment's in platform/sources.cmake and testing/sources.cmake. A file on disk
# that no list names, a listed file that is not there, or a list out of order (one file
# per line, sorted, so that parallel changes merge) fails.
#   check_source_lists.sh ROOT
set -euo pipefail
root=$1
cd "$root"
status=0

# The .c/.cpp files named by the list files, one per line.
named() { cat "$@" | grep -E '^[[:space:]]+[A-Za-z0-9_./-]+\.(c|cpp)[[:space:]]*$' | tr -d ' \t' | sort -u; }

# check "LIST..." FOLDER...: the lists against the source files below the folders.
check() {
  local -a lists
  read -r -a lists <<<"$1"
  shift
  local missing extra
  missing=$(comm -13 <(named "${lists[@]}") <(find "$@" -type f \( -name '*.c' -o -name '*.cpp' \) | sort -u))
  extra=$(comm -23 <(named "${lists[@]}") <(find "$@" -type f \( -name '*.c' -o -name '*.cpp' \) | sort -u))
  if [[ -n $missing ]]; then
    echo "${lists[*]} name no target for:"
    sed 's/^/  /' <<<"$missing"
    status=1
  fi
  if [[ -n $extra ]]; then
    echo "${lists[*]} name files that are not below $*:"
    sed 's/^/  /' <<<"$extra"
    status=1
  fi
  local list
  for list in "${lists[@]}"; do
    awk -v list="$list" '
      /^set\(/ { block = $1; last = ""; next }
      /^\)/ { block = ""; next }
      block != "" && /\.(c|cpp)[[:space:]]*$/ {
        gsub(/[[:space:]]/, "")
        if (last != "" && $0 <= last) { printf "%s: %s comes after %s in %s\n", list, $0, last, block; bad = 1 }
        last = $0
      }
      END { exit bad }' "$list" || status=1
  done
}

product=()
for f in include base session dialog document options settings; do [[ -d $f ]] && product+=("$f"); done
check cmake/product_sources.cmake "${product[@]}"
# Checked together: the Wine print control's list names the stand-in's PDF file part.
check "platform/sources.cmake testing/sources.cmake" platform testing
((status)) || echo "every source file is named by a list of the build, each list sorted"
exit $status
