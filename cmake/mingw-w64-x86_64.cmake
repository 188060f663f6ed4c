# Cross build for 64-bit Windows: Debian's clang and lld for the mingw-w64 target, with
# the mingw-w64 headers and import libraries and gcc's mingw-w64 C++ runtime (libstdc++,
# libgcc, winpthreads). clang writes CodeView as well as DWARF, and lld turns the CodeView
# into a PDB, which Visual Studio and WinDbg read.
#
# clang 16 rather than 14: clang 14 always writes its whole command line, include folders
# and prefix maps with it, into every object's CodeView build record and so into the PDB;
# -gno-codeview-command-line first came with clang 16.
#
# gcc's posix thread model: the win32 one of GCC 12 has no std::mutex or std::thread.
# clang cannot tell Debian's 12-posix and 12-win32 folders apart by their names, so it is
# given the posix one explicitly.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QP_MINGW_PREFIX x86_64-w64-mingw32)
set(QP_LLVM_VERSION 16)
set(QP_MINGW_GCC_DIR /usr/lib/gcc/${QP_MINGW_PREFIX}/12-posix)
set(CMAKE_C_COMPILER clang-${QP_LLVM_VERSION})
set(CMAKE_CXX_COMPILER clang++-${QP_LLVM_VERSION})
set(CMAKE_C_COMPILER_TARGET ${QP_MINGW_PREFIX})
set(CMAKE_CXX_COMPILER_TARGET ${QP_MINGW_PREFIX})
set(CMAKE_SYSROOT /usr/${QP_MINGW_PREFIX})
set(CMAKE_RC_COMPILER ${QP_MINGW_PREFIX}-windres)
set(CMAKE_AR llvm-ar-${QP_LLVM_VERSION} CACHE FILEPATH "archiver")
set(CMAKE_RANLIB llvm-ranlib-${QP_LLVM_VERSION} CACHE FILEPATH "archive indexer")
set(CMAKE_OBJDUMP ${QP_MINGW_PREFIX}-objdump CACHE FILEPATH "objdump for PE files")
set(QP_LLVM_OBJCOPY llvm-objcopy-${QP_LLVM_VERSION})

# gcc's mingw-w64 runtime keeps its thread-local variables (std::call_once's, the
# exception globals) as emulated TLS, and it unwinds with SEH as clang does here: clang
# must use emulated TLS too, or it names those variables as native TLS that the static
# libstdc++ does not define.
set(CMAKE_C_FLAGS_INIT -femulated-tls)
set(CMAKE_CXX_FLAGS_INIT -femulated-tls)
# libstdc++'s headers of the posix thread model, ahead of clang's and mingw-w64's own.
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES
  ${QP_MINGW_GCC_DIR}/include/c++
  ${QP_MINGW_GCC_DIR}/include/c++/${QP_MINGW_PREFIX}
  ${QP_MINGW_GCC_DIR}/include/c++/backward)
# lld of the same LLVM (the driver would otherwise take whichever ld.lld is first on the
# path), crtbegin.o and crtend.o (-B) and the static runtime libraries (-L) of gcc's posix
# build. Its libstdc++ needs winpthreads, which gcc's driver links by itself and clang's
# does not.
set(QP_MINGW_LINK_FLAGS "-fuse-ld=lld --ld-path=/usr/bin/ld.lld-${QP_LLVM_VERSION} -B${QP_MINGW_GCC_DIR} -L${QP_MINGW_GCC_DIR}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${QP_MINGW_LINK_FLAGS}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${QP_MINGW_LINK_FLAGS}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${QP_MINGW_LINK_FLAGS}")
set(CMAKE_CXX_STANDARD_LIBRARIES "-lpthread")

set(CMAKE_FIND_ROOT_PATH /usr/${QP_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs and the host check run under Wine's 64-bit loader.
find_program(QP_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(QP_WINE64 NAMES wine64 wine)
if(QP_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QP_WINE64})
endif()
