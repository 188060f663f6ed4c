#!/usr/bin/env bash
# The shared library must export exactly the four QP_ functions and nothing else.
# For the Windows DLL (a second argument names the PE objdump) the names must also be
# undecorated, and every DLL it imports must be one that Windows itself ships.
set -euo pipefail
library=$1
objdump=${2:-}
if [[ -z $objdump ]]; then
  expected=$'QP_ClosePrint T\nQP_GetPrintPhase T\nQP_PollPrint T\nQP_StartPrintV3 T'
  actual=$(nm -D --defined-only "$library" | awk '{ print $3, $2 }' | sort)
else
  expected=$'QP_ClosePrint\nQP_GetPrintPhase\nQP_PollPrint\nQP_StartPrintV3'
  dump=$("$objdump" -p "$library")
  actual=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump" | sed -n 's/^\s*\[ *[0-9]*\] //p' | sort)
  system='^(kernel32|user32|ole32|oleaut32|msvcrt|d2d1|d3d11|dxgi|windowscodecs|combase|api-ms-win-[a-z0-9-]+)\.dll$'
  imports=$(sed -n 's/^\s*DLL Name: //p' <<<"$dump")
  [[ -n $imports ]] || { echo "no import table in $library"; exit 1; }
  foreign=$(tr 'A-Z' 'a-z' <<<"$imports" | grep -Ev "$system" || true)
  if [[ -n $foreign ]]; then
    echo "$(basename "$library") imports DLLs that Windows does not ship:"
    echo "$foreign"
    exit 1
  fi
  echo "imports of $(basename "$library"): $(tr '\n' ' ' <<<"$imports")"
fi
if [[ "$actual" != "$expected" ]]; then
  echo "unexpected exports of $library:"
  diff <(echo "$expected") <(echo "$actual") || true
  exit 1
fi
echo "exports of $(basename "$library"): the four QP_ functions"
