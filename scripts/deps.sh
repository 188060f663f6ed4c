#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the tools need, when missing.
# apt-get runs only when something is missing, as root (or through sudo).
set -euo pipefail
packages=(build-essential cmake pkg-config googletest libgtest-dev libgmock-dev libbenchmark-dev
  libcairo2-dev libspng-dev zlib1g-dev libisal-dev libdeflate-dev libpoppler-cpp-dev poppler-utils libvips-dev
  nlohmann-json3-dev clang-14 libclang-rt-14-dev qpdf libqpdf-dev libcups2-dev libpoppler-glib-dev
  python3 cups-ipp-utils dbus-daemon dbus-bin avahi-daemon iproute2 util-linux g++-mingw-w64-x86-64 lld-14 unzip
  clang-16 lld-16 llvm-16
  libz-mingw-w64-dev wine wine64 libgl1-mesa-dri libgl1 xvfb xauth)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
((${#missing[@]})) || exit 0
echo "installing: ${missing[*]}"
as_root=()
if ((EUID != 0)); then
  command -v sudo >/dev/null || { echo "missing packages and not root: ${missing[*]}" >&2; exit 1; }
  as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
