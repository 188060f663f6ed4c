#!/usr/bin/env bash
# The main job: builds the library, its stand-in platform and qp-demo (and no test
# program), checks what the library exports and that the product keeps to the public
# platform, then prints qp-demo's built-in three-page sample through the stand-in
# print dialog. Arguments go to qp-demo (a PDF, --do "...", ...; see
# build/default/tools/qp-demo --help) and are read from the folder the script was
# started in, where qp-out/ is written too.
set -euo pipefail
here=$PWD
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/deps.sh
jobs=${QP_JOBS:-$(nproc)}
cmake --preset default >/dev/null
# qp-demo and what it links only; the tests are scripts/test.sh's.
cmake --build --preset default -j "$jobs" --target qp-demo
bash tests/repository/check_exports.sh build/default/libquorbel_print.so
bash tests/repository/check_product_includes.sh .
cd "$here"
exec "$root/build/default/tools/qp-demo" "$@"
