# Cross build for 64-bit Windows with Debian's mingw-w64. The -posix compilers: GCC 12's
# -win32 thread model has no std::mutex or std::thread.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QP_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QP_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QP_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${QP_MINGW_PREFIX}-windres)
set(CMAKE_OBJDUMP ${QP_MINGW_PREFIX}-objdump CACHE FILEPATH "objdump for PE files")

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
