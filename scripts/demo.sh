#!/usr/bin/env bash
# The main job: builds the library and its stand-in platform, then a smoke run that
# checks what the library exports and that the product keeps to the public platform.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
jobs=${QP_JOBS:-$(nproc)}
cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs"
bash tests/repository/check_exports.sh build/default/libquorbel_print.so
bash tests/repository/check_product_includes.sh .
