# quorbel_print.dll: the product folders compiled against the SDK headers (and the
# project's own declarations of what the SDK lacks), linked only with Windows system
# libraries. libgcc, libstdc++ and winpthreads are linked in, so the DLL needs nothing
# beyond what Windows 10 ships.
file(GLOB QP_PRODUCT_SOURCES CONFIGURE_DEPENDS
  base/*.cpp session/*.cpp dialog/*.cpp document/*.cpp settings/*.cpp)
# Wide Win32 names, and the declarations of Windows 10, the oldest Windows the DLL runs on.
set(QP_WINDOWS_DEFINITIONS UNICODE _UNICODE _WIN32_WINNT=0x0A00)
add_library(quorbel_core STATIC ${QP_PRODUCT_SOURCES})
target_compile_definitions(quorbel_core PUBLIC ${QP_WINDOWS_DEFINITIONS})
target_link_libraries(quorbel_core PUBLIC d2d1 d3d11 dxgi windowscodecs runtimeobject ole32 uuid)
qp_warnings(quorbel_core)

# The .def file names the exports: exactly the four QP_ functions, undecorated.
add_library(quorbel_print SHARED include/quorbel_print.def)
set_target_properties(quorbel_print PROPERTIES PREFIX "" LINKER_LANGUAGE CXX
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_link_libraries(quorbel_print PRIVATE -Wl,--whole-archive quorbel_core -Wl,--no-whole-archive)
target_link_options(quorbel_print PRIVATE -static -Wl,--no-undefined)

# qpprintsystem.dll: the print system of platform/printing and the control surface of
# platform/sim as a Windows Runtime component, so that the real DLL can be driven under
# Wine, which has no print system. Test equipment: never linked into quorbel_print.dll
# nor shipped beside it. Windows' own combase, HSTRINGs, apartments and free-threaded
# marshaler serve it; of platform/com only the class registry and fault injection are
# built, and the seams' stand-in sides (NAME_standin.cpp) are left out.
file(GLOB QP_PRINT_SYSTEM_SOURCES CONFIGURE_DEPENDS platform/printing/*.cpp platform/sim/*.cpp)
list(FILTER QP_PRINT_SYSTEM_SOURCES EXCLUDE REGEX "_standin\\.cpp$")
add_library(qpprintsystem SHARED ${QP_PRINT_SYSTEM_SOURCES} platform/com/activation.cpp platform/com/fault.cpp)
# The print control that Wine lacks, where the graphics part provides it.
include(platform/graphics/windows_sources.cmake OPTIONAL)
target_compile_definitions(qpprintsystem PRIVATE ${QP_WINDOWS_DEFINITIONS} QP_PRINT_SYSTEM_COMPONENT)
target_link_libraries(qpprintsystem PRIVATE d3d11 dxgi runtimeobject ole32 uuid)
# The same static runtime as the tests that call the control surface: both share
# msvcrt's heap, so what one side allocates the other may free.
target_link_options(qpprintsystem PRIVATE -static -Wl,--no-undefined)
set_target_properties(qpprintsystem PROPERTIES PREFIX "" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
qp_warnings(qpprintsystem)

if(QP_BUILD_TESTS)
  enable_testing()
  add_subdirectory(tests/windows)
endif()
