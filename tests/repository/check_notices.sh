#!/usr/bin/env bash
# THIRD-PARTY-NOTICES.txt names every component linked into quorbel_print.dll, each with
# a "Component:" heading and its licence. With the DLL's link map (GNU ld's -Map or lld's,
# both list an archive's members as lib.a(member.o)) the components are those of the
# archives and start-up objects the linker took; an archive this script does not know
# fails the check, so that a new runtime part (compiler-rt, libunwind, libc++ after a
# change of toolchain) cannot go in without its notice. Without a map, the components of
# the current gcc build are required.
#   tests/repository/check_notices.sh NOTICES [LINK_MAP]
set -euo pipefail
notices=$1
map=${2:-}
fail() { echo "notices: $*"; exit 1; }
[[ -s $notices ]] || fail "$notices is missing or empty"

# The component an input of the link belongs to, by its path; "own" for the project's
# objects, nothing for an input this table does not know.
component_of() {
  case $1 in
    libquorbel_core.a | */libquorbel_core.a | objects.a | */objects.a | *.cpp.obj | *.c.obj | *.rc.res | *.res) echo own ;;
    */libstdc++.a | */libsupc++.a) echo "libstdc++" ;;
    */libgcc.a | */libgcc_eh.a | */crtbegin.o | */crtend.o) echo libgcc ;;
    */libwinpthread.a | */libpthread.a) echo winpthreads ;;
    */libclang_rt.*.a) echo compiler-rt ;;
    */libunwind.a) echo libunwind ;;
    */libc++.a | */libc++abi.a) echo "libc++" ;;
    */libz.a) echo zlib ;;
    # The rest of mingw-w64's runtime from its folder: start-up code, libmingw32,
    # libmingwex, msvcrt and the import libraries of Windows' own DLLs.
    */x86_64-w64-mingw32/lib/*.o | */x86_64-w64-mingw32/lib/lib*.a) echo "mingw-w64 runtime" ;;
  esac
}

declare -A components=()
add_input() {  # add_input PATH: its component, or the check fails
  local c
  c=$(component_of "$1")
  [[ -n $c ]] || fail "$1 went into the DLL and belongs to no known component: add it here and its notice"
  [[ $c == own ]] || components[$c]=1
}
if [[ -n $map ]]; then
  [[ -s $map ]] || fail "no link map at $map"
  # Objects given by their path (start-up code), as both linkers print them.
  paths=$(grep -oE '(^|[[:space:]])/[^[:space:]():]+\.o(bj)?\b' "$map" | sed 's/^[[:space:]]*//' | sort -u)
  if grep -qE '[^ ():]+\.a\(' "$map"; then
    # GNU ld: archive members as /path/lib.a(member.o).
    archives=$(grep -oE '[^ ():]+\.a\(' "$map" | sed 's/($//' | sort -u)
  else
    # lld names an archive member without its archive: find the archives holding it among
    # the DLL's own (in the map's build folder) and the toolchain's (QP_LINK_DIRS to name
    # others).
    members=$(grep -oE '^ *[0-9a-f]+ +[0-9a-f]+ +[0-9]+ +[^/ ][^ :]*:\(' "$map" | sed 's/.* //; s/:($//' | sort -u)
    [[ -n $members ]] || fail "$map lists no inputs: not a link map?"
    dirs=(${QP_LINK_DIRS:-/usr/x86_64-w64-mingw32/lib /usr/lib/gcc/x86_64-w64-mingw32/*-posix
      /usr/lib/llvm-*/lib/clang/*/lib/windows})
    index=$( (find "$(dirname "$map")" -name libquorbel_core.a -o -path '*/quorbel_print.dir/objects.a'; for d in "${dirs[@]}"; do ls "$d"/*.a 2>/dev/null || true; done) |
      while read -r a; do x86_64-w64-mingw32-ar t "$a" 2>/dev/null | sed "s|^|$a |"; done)
    archives=$(awk 'NR == FNR { want[$0] = 1; next } ($2 in want) { print $1; found[$2] = 1 }
      END { for (m in want) if (!(m in found)) print "?" m }' <(echo "$members") <(echo "$index") | sort -u)
    if grep -q '^?' <<<"$archives"; then
      fail "no archive holds $(grep '^?' <<<"$archives" | head -3 | tr -d '?' | tr '\n' ' ')(see QP_LINK_DIRS)"
    fi
  fi
  [[ -n $archives$paths ]] || fail "$map lists no inputs: not a link map?"
  while read -r input; do [[ -z $input ]] || add_input "$input"; done <<<"$archives"$'\n'"$paths"
else
  for c in "libstdc++" libgcc winpthreads "mingw-w64 runtime"; do components[$c]=1; done
fi

for c in "${!components[@]}"; do
  grep -qE "^Component: (.*, )?$(sed 's/[+.]/\\&/g' <<<"$c")(,|$)" "$notices" ||
    fail "$(basename "$notices") has no \"Component:\" section naming $c"
done
grep -q '^License: ' "$notices" || fail "no licence named"
echo "notices: $(printf '%s, ' "${!components[@]}" | sed 's/, $//') named in $(basename "$notices")"
