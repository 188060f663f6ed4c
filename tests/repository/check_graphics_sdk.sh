#!/usr/bin/env bash
# The stand-in's graphics declarations agree with the mingw-w64 headers: every constant,
# struct size and field offset (compiled as static assertions by the mingw compiler), and
# every GUID and interface identifier (matched with the DEFINE_GUID / __CRT_UUID_DECL
# line of the headers). Exit status 77 when the cross compiler is not installed (the test
# reports it as skipped), except under CI=true, where that is a failure.
#   check_graphics_sdk.sh FACTS_PROGRAM [MINGW_CXX]   (default $QP_MINGW_CXX, else
#   x86_64-w64-mingw32-g++-posix)
set -euo pipefail
facts=$1
cxx=${2:-${QP_MINGW_CXX:-x86_64-w64-mingw32-g++-posix}}
include=${QP_MINGW_INCLUDE:-/usr/share/mingw-w64/include}
if ! command -v "$cxx" >/dev/null; then
  echo "$cxx is not installed (package g++-mingw-w64-x86-64, scripts/deps.sh installs it)"
  [[ ${CI:-} == true ]] && exit 1
  echo "skipped"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$facts" asserts >"$work/asserts.cpp"
if ! "$cxx" -std=c++20 -fsyntax-only "$work/asserts.cpp" 2>"$work/errors"; then
  grep -E 'error' "$work/errors" | head -40
  echo "graphics constants or layouts differ from the SDK's"
  exit 1
fi

headers=("$include"/{d2d1.h,d2d1_1.h,d3d11.h,dxgi.h,wincodec.h,documenttarget.h})
bad=0
count=0
while read -r name values; do
  count=$((count + 1))
  line=$(grep -hE "(DEFINE_GUID|__CRT_UUID_DECL)\\($name," "${headers[@]}" | head -1 || true)
  if [[ -z $line ]]; then
    echo "$name: not declared by the SDK headers"
    bad=1
    continue
  fi
  sdk=$(sed -E "s/^.*\\($name,//; s/\\).*$//; s/,/ /g" <<<"$line")
  decimal=""
  for v in $sdk; do decimal+="$((v)) "; done
  if [[ ${decimal% } != "$values" ]]; then
    echo "$name: stand-in {$values}, SDK {${decimal% }}"
    bad=1
  fi
done < <("$facts" guids)
((bad == 0)) || exit 1
((count > 0)) || { echo "no identifiers compared"; exit 1; }
echo "graphics declarations agree with the SDK ($(grep -c static_assert "$work/asserts.cpp") facts, $count identifiers)"
