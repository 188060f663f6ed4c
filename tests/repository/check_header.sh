#!/usr/bin/env bash
# The hosts' header compiles as C99 and as C++ with the Linux compiler and with mingw-w64,
# warnings as errors, on its own: the only include folder is the one it ships in, so it
# may need nothing else of the repository (without _WIN32 it declares the Windows types
# it uses itself). Its function-pointer types are those of the declarations: the host
# below assigns each function's address to one. On Windows a host's call goes through
# the import (__imp_) pointer, so the header declares the functions dllimport for
# everyone but the library itself. On Linux its own types must agree with the stand-in's
# (platform/com/base.h), whichever of the two a C++ source includes first.
# Without the cross compiler the Windows half is left out and the check reports itself
# skipped (77) after the Linux half passed; under CI=true a missing cross compiler fails.
set -euo pipefail
root=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A host that calls every function directly and through its function-pointer type, and
# on Windows finds them with GetProcAddress as the host guide does, as C and as C++
# source alike.
cat >"$work/host.c" <<'SRC'
#include "quorbel_print.h"
int32_t UseEveryFunction(HWND window, const WCHAR* const* texts, HANDLE read, HANDLE write) {
  PrintSession* session = 0;
  const double size = 612.0;
  int32_t status = 0, failure = 0, previews = 0, pages = 0;
  QP_StartPrintV3_fn start = &QP_StartPrintV3;
  QP_PollPrint_fn poll = &QP_PollPrint;
  QP_GetPrintPhase_fn phase = &QP_GetPrintPhase;
  QP_ClosePrint_fn close = &QP_ClosePrint;
  HRESULT hr = QP_StartPrintV3(window, texts[0], texts, &size, &size, 1, 0, 0, 1, -1, 1, 215.9, 279.4, texts, read,
                               write, &session);
  if (hr < 0) hr = start(window, texts[0], texts, &size, &size, 1, 0, 0, 1, -1, 1, 215.9, 279.4, texts, read, write,
                         &session);
  if (hr < 0) return hr;
  QP_PollPrint(session, &status, &failure, &previews, &pages);
  poll(session, &status, &failure, &previews, &pages);
  status += QP_GetPrintPhase(session) + phase(session) + QP_VERSION;
  QP_ClosePrint(session);
  close(0);
  return status;
}
#if defined(_WIN32)
/* The run-time route as the guide shows it: GetProcAddress's FARPROC cast to each type. */
int FindEveryFunction(HMODULE library) {
  QP_StartPrintV3_fn start = (QP_StartPrintV3_fn)(void (*)(void))GetProcAddress(library, "QP_StartPrintV3");
  QP_PollPrint_fn poll = (QP_PollPrint_fn)(void (*)(void))GetProcAddress(library, "QP_PollPrint");
  QP_GetPrintPhase_fn phase = (QP_GetPrintPhase_fn)(void (*)(void))GetProcAddress(library, "QP_GetPrintPhase");
  QP_ClosePrint_fn close = (QP_ClosePrint_fn)(void (*)(void))GetProcAddress(library, "QP_ClosePrint");
  return start && poll && phase && close;
}
#endif
SRC
cp "$work/host.c" "$work/host.cpp"
strict=(-Wall -Wextra -Werror -pedantic)
alone=("${strict[@]}" -I"$root/include")
compile() {  # compile LABEL COMPILER ARGS...
  local label=$1
  shift
  "$@" -c -o "$work/${label//\//_}.o" || { echo "the header does not compile as $label"; exit 1; }
  echo "compiles as $label"
}
compile "C99 (Linux)" cc -std=c99 -Wstrict-prototypes "${alone[@]}" "$work/host.c"
compile "C++ (Linux)" c++ -std=c++17 "${alone[@]}" "$work/host.cpp"
echo "the header stands alone: no include folder but its own"

# The product's sources include the header and the stand-in's types in either order.
for order in "include/quorbel_print.h platform/com/base.h" "platform/com/base.h include/quorbel_print.h"; do
  read -r first second <<<"$order"
  printf '#include "%s"\n#include "%s"\nstatic_assert(sizeof(WCHAR) == 2, "UTF-16");\n' "$first" "$second" \
    >"$work/both.cpp"
  compile "C++ (Linux) with $first first" c++ -std=c++20 "${strict[@]}" -I"$root" "$work/both.cpp"
done

prefix=x86_64-w64-mingw32
if ! command -v $prefix-gcc-posix >/dev/null; then
  echo "$prefix-gcc-posix is not installed: the Windows half is skipped"
  [[ ${CI:-} == true ]] && exit 1
  exit 77
fi
compile "C99 (mingw-w64)" $prefix-gcc-posix -std=c99 -Wstrict-prototypes "${alone[@]}" "$work/host.c"
compile "C++ (mingw-w64)" $prefix-g++-posix -std=c++17 "${alone[@]}" "$work/host.cpp"
for o in "$work/C99 (mingw-w64).o" "$work/C++ (mingw-w64).o"; do
  for f in QP_StartPrintV3 QP_PollPrint QP_GetPrintPhase QP_ClosePrint; do
    if ! $prefix-nm -u "$o" | grep -qx " *U __imp_$f"; then
      echo "$(basename "$o" .o): $f is not called through its import pointer (no dllimport)"
      $prefix-nm -u "$o"
      exit 1
    fi
  done
done
echo "a Windows host imports all four functions (dllimport)"
