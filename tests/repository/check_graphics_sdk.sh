#!/usr/bin/env bash
# The stand-in's graphics declarations agree with the mingw-w64 headers: every constant,
# struct size and field offset (compiled as static assertions by the mingw compiler), and
# every GUID and interface identifier (matched with the DEFINE_GUID / __CRT_UUID_DECL
# line of the headers). Usage: check_graphics_sdk.sh FACTS_PROGRAM [MINGW_CXX]
set -euo pipefail
facts=$1
cxx=${2:-x86_64-w64-mingw32-g++-posix}
include=${QP_MINGW_INCLUDE:-/usr/share/mingw-w64/include}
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
