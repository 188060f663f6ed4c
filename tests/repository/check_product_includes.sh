#!/usr/bin/env bash
# The product is Windows code: it may include the platform's public headers but never
# the test equipment (testing/: the control surface, the component, the Wine print
# control) or the stand-in's internal headers.
set -euo pipefail
root=$1
cd "$root"
internal='testing/|platform/com/activation\.h|platform/com/fault\.h|platform/printing/print_job_target\.h|platform/graphics/surface_access\.h|platform/win32/windows_registry\.h|platform/win32/(handle_table|last_error|utf)\.h'
folders=()
for f in include session dialog document options settings base; do [[ -d $f ]] && folders+=("$f"); done
((${#folders[@]})) || exit 0
if found=$(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]([^\">]*/)?($internal)" "${folders[@]}"); then
  echo "the product includes stand-in internals:"
  echo "$found"
  exit 1
fi
echo "product folders include only public platform headers"
