#!/usr/bin/env bash
# The product's folders are layers: each may include its own headers and those of the
# folders below it, never those above. include/ is the public API, which the session
# layer implements.
set -euo pipefail
root=$1
cd "$root"
layers=(session dialog document options settings base)
status=0
for ((i = 0; i < ${#layers[@]}; i++)); do
  folder=${layers[i]}
  [[ -d $folder ]] || continue
  above=("${layers[@]:0:i}")
  [[ $folder == session ]] || above+=(include)
  ((${#above[@]})) || continue
  pattern=$(IFS='|'; echo "${above[*]}")
  if found=$(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"($pattern)/" "$folder"); then
    echo "$folder/ includes a layer above it (${above[*]}):"
    echo "$found"
    status=1
  fi
done
((status)) || echo "the product's folders include downwards only: ${layers[*]}"
exit $status
