# quorbel_print.dll: the product folders compiled against the SDK headers (and the
# project's own declarations of what the SDK lacks), linked only with Windows system
# libraries. libgcc, libstdc++ and winpthreads are linked in, so the DLL needs nothing
# beyond what Windows 10 ships.

# DWARF (gdb) with no folder of this machine in it: the checkout's and the build's own
# paths become relative (the build folder's is given last, so that it wins when the build
# is inside the checkout). Version 4: Debian's gdb and binutils misread clang's DWARF 5
# in a PE image. The product's sources also get CodeView, for the PDB, below.
add_compile_options(-gdwarf-4 -ffile-prefix-map=${CMAKE_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=.)
# Each compile runs from the checkout's root with its files named relative to it
# (cmake/compile_from_root.sh says why), with the include folders on the command line.
set(CMAKE_C_COMPILER_LAUNCHER bash ${CMAKE_SOURCE_DIR}/cmake/compile_from_root.sh ${CMAKE_SOURCE_DIR})
set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_C_COMPILER_LAUNCHER})
set(CMAKE_C_USE_RESPONSE_FILE_FOR_INCLUDES OFF)
set(CMAKE_CXX_USE_RESPONSE_FILE_FOR_INCLUDES OFF)
# Wide Win32 names, and the declarations of Windows 10, the oldest Windows the DLL runs on.
set(QP_WINDOWS_DEFINITIONS UNICODE _UNICODE _WIN32_WINNT=0x0A00)
add_library(quorbel_core STATIC ${QP_PRODUCT_SOURCES})
target_compile_definitions(quorbel_core PUBLIC ${QP_WINDOWS_DEFINITIONS})
target_link_libraries(quorbel_core PUBLIC d2d1 d3d11 dxgi windowscodecs runtimeobject ole32 uuid)
qp_warnings(quorbel_core)
# CodeView as well as DWARF, for quorbel_print.pdb (Visual Studio, WinDbg), with no
# command line in its build records. Only the product's: clang 16's CodeView names a
# thread_local variable by a symbol that emulated TLS (which the runtime needs, see the
# toolchain file) never defines, so a thread_local here fails the link; the test
# equipment has some and keeps to DWARF.
target_compile_options(quorbel_core PRIVATE -gcodeview -gno-codeview-command-line)

# The .def file names the exports: exactly the four QP_ functions, undecorated. It is
# linked from a copy in the build folder, named without a folder, because the link's
# command line is kept in the PDB.
add_library(quorbel_print SHARED)
configure_file(include/quorbel_print.def ${CMAKE_BINARY_DIR}/quorbel_print.def COPYONLY)
set_target_properties(quorbel_print PROPERTIES PREFIX "" LINKER_LANGUAGE CXX
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR} LINK_DEPENDS ${CMAKE_BINARY_DIR}/quorbel_print.def)
target_link_options(quorbel_print PRIVATE quorbel_print.def)
target_link_libraries(quorbel_print PRIVATE -Wl,--whole-archive quorbel_core -Wl,--no-whole-archive)
target_link_options(quorbel_print PRIVATE -static -Wl,--no-undefined)
# quorbel_print.pdb beside the DLL, which names it without a folder (/pdbaltpath), as a
# symbol server and Visual Studio's search beside the DLL expect. The PDB's relative paths
# (sources, objects) are made absolute under a folder named after the release rather than
# this build's. /Brepro: the PE timestamp is a hash of the contents, and lld's PDB GUID
# is one anyway, so two builds of the same sources give the same DLL and PDB.
target_link_options(quorbel_print PRIVATE -Wl,--pdb=quorbel_print.pdb -Wl,-Xlink=-pdbaltpath:%_PDB%
  -Wl,-Xlink=-pdbsourcepath:C:/quorbel_print-${PROJECT_VERSION} -Wl,-Xlink=-Brepro)
set(QP_PDB ${CMAKE_BINARY_DIR}/quorbel_print.pdb)

# The test equipment below (testing/) and the print system it builds on: which file goes
# into which target is listed in platform/sources.cmake and testing/sources.cmake.
include(platform/sources.cmake)
include(testing/sources.cmake)

# Test equipment for Wine, whose d2d1 cannot print: the replay print control and its
# installer (testing/wine), with the PDF writer's file part. The print system's
# component links it; quorbel_print.dll never does. zlib is linked statically
# (libz-mingw-w64-dev), so the component needs no zlib1.dll beside it.
find_library(QP_MINGW_ZLIB NAMES libz.a REQUIRED)
add_library(qp_wine_print_control STATIC ${QP_WINE_PRINT_CONTROL_SOURCES})
target_compile_definitions(qp_wine_print_control PUBLIC ${QP_WINDOWS_DEFINITIONS})
target_link_libraries(qp_wine_print_control PUBLIC d2d1 d3d11 dxgi windowscodecs ole32 uuid ${QP_MINGW_ZLIB})
qp_warnings(qp_wine_print_control)
# qpprintsystem.dll: the print system of platform/printing and the control surface of
# testing/sim as a Windows Runtime component (testing/component), so that the real DLL
# can be driven under Wine, which has no print system. Test equipment: never linked into
# quorbel_print.dll nor shipped beside it. Windows' own combase, HSTRINGs, apartments and
# free-threaded marshaler serve it: of platform/com only the class registry and fault
# injection are built, and the seams' stand-in sides are left out. The IPP printers
# need libcups, which Windows lacks; the print system works without them.
add_library(qpprintsystem SHARED ${QP_PRINT_SYSTEM_SOURCES} ${QP_CONTROL_SURFACE_SOURCES} ${QP_COMPONENT_SOURCES})
target_compile_definitions(qpprintsystem PRIVATE ${QP_WINDOWS_DEFINITIONS} QP_PRINT_SYSTEM_COMPONENT)
# The print control that Wine lacks.
target_link_libraries(qpprintsystem PRIVATE qp_wine_print_control d3d11 dxgi runtimeobject ole32 uuid)
# The same static runtime as the tests that call the control surface: both share
# msvcrt's heap, so what one side allocates the other may free.
target_link_options(qpprintsystem PRIVATE -static -Wl,--no-undefined)
set_target_properties(qpprintsystem PROPERTIES PREFIX "" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
qp_warnings(qpprintsystem)
# combaseapi.h declares DllCanUnloadNow, which the component exports; and the SDK's
# identifier macro defines __mingw_uuidof for the interface pointer too, which an interface
# in an anonymous namespace leaves unused. clang says so where gcc does not.
target_compile_options(qpprintsystem PRIVATE -Wno-dll-attribute-on-redeclaration)
set_source_files_properties(platform/printing/property_values.cpp PROPERTIES COMPILE_OPTIONS -Wno-unused-function)

if(QP_BUILD_TESTS)
  enable_testing()
  add_subdirectory(tests/windows)
endif()

# The version resource, and the release package (cmake/package.cmake).
enable_language(RC)
configure_file(cmake/version.rc.in ${CMAKE_BINARY_DIR}/quorbel_print_version.rc @ONLY)
target_sources(quorbel_print PRIVATE ${CMAKE_BINARY_DIR}/quorbel_print_version.rc)
include(cmake/package.cmake)

# The example host of the host guide (examples/win32-host), against this DLL.
add_subdirectory(examples/win32-host)
