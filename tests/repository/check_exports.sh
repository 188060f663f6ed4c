#!/usr/bin/env bash
# The shared library must export exactly the four QP_ functions and nothing else.
set -euo pipefail
library=$1
expected=$'QP_ClosePrint T\nQP_GetPrintPhase T\nQP_PollPrint T\nQP_StartPrintV3 T'
actual=$(nm -D --defined-only "$library" | awk '{ print $3, $2 }' | sort)
if [[ "$actual" != "$expected" ]]; then
  echo "unexpected exports of $library:"
  diff <(echo "$expected") <(echo "$actual") || true
  exit 1
fi
echo "exports of $(basename "$library"): the four QP_ functions"
