#!/usr/bin/env bash
# The Windows build's compiler launcher: runs one compile from the checkout's root, with
# the checkout's files named relative to it, so that no name the compiler writes depends
# on where the checkout is. -ffile-prefix-map covers file names in the debug information,
# but clang also names a lambda's or an unnamed class's members after the place it is
# written ("(lambda at FILE:LINE:COL)"), with the file as it was opened and unmapped;
# those names are in the PDB and the DWARF alike.
#   compile_from_root.sh ROOT COMPILER ARGUMENT...   (CMake's <LANG>_COMPILER_LAUNCHER)
# Paths under ROOT become relative to it; the build's own relative paths (the object, its
# dependency file, response files) are made absolute, since the compile no longer runs
# in the build folder; the dependency file is then written back with absolute paths for
# make.
set -euo pipefail
root=${1%/}
shift
build=$PWD
args=()
depfile=
next=
for a in "$@"; do
  case $next in
    out) args+=("$([[ $a == /* ]] && echo "$a" || echo "$build/$a")"); next=; continue ;;
    dep) depfile=$([[ $a == /* ]] && echo "$a" || echo "$build/$a"); args+=("$depfile"); next=; continue ;;
  esac
  case $a in
    -o) args+=("$a"); next=out ;;
    -MF) args+=("$a"); next=dep ;;
    @/*) args+=("$a") ;;
    @*) args+=("@$build/${a#@}") ;;
    "$root") args+=(.) ;;
    "$root"/*) args+=("${a#"$root"/}") ;;
    -I"$root") args+=(-I.) ;;
    -I"$root"/*) args+=("-I${a#-I"$root"/}") ;;
    *) args+=("$a") ;;
  esac
done
cd "$root"
"${args[@]}"
if [[ -n $depfile && -f $depfile ]]; then
  # Make's view: every relative name in the dependency file is the checkout's (the
  # target itself, which ends in a colon, is the build's and stays).
  QP_ROOT=$root perl -pi -e 's{(?:^|(?<=\s))([^/\s\\]\S*)(?=\s|$)}{my $name = $1; $name =~ /:\z/ ? $name : "$ENV{QP_ROOT}/$name"}ge' "$depfile"
fi
