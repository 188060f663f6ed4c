# The release package, quorbel_print-<version>-win64.zip (cpack, or the package target):
# the DLL stripped, beside it its PDB (which the DLL names, for Visual Studio and WinDbg)
# and its DWARF in a separate file that the DLL names too (.gnu_debuglink, so gdb finds
# it there), the import libraries for mingw-w64 and MSVC with the .def file, the header,
# the host guide, the example host and LICENSE. LLVM's objcopy strips the DLL: it keeps
# the link's PE timestamp (a hash of the contents) and CodeView entry as they are, where
# GNU objcopy writes the current time. GNU objcopy makes the DWARF file, whose sections
# keep their sizes, which addr2line needs to place an address (LLVM's empties them), and
# SOURCE_DATE_EPOCH=0 keeps the time out of its header.
set(QP_OBJCOPY ${QP_MINGW_PREFIX}-objcopy)
set(QP_DLLTOOL ${QP_MINGW_PREFIX}-dlltool)
set(QP_RELEASE_DIR ${CMAKE_BINARY_DIR}/release)
set(QP_RELEASE_DLL ${QP_RELEASE_DIR}/quorbel_print.dll)
set(QP_RELEASE_DEBUG ${QP_RELEASE_DIR}/quorbel_print.dll.debug)
set(QP_MSVC_IMPORT_LIB ${QP_RELEASE_DIR}/quorbel_print.lib)
add_custom_command(OUTPUT ${QP_RELEASE_DLL} ${QP_RELEASE_DEBUG}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QP_RELEASE_DIR}
  COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0
    ${QP_OBJCOPY} --only-keep-debug $<TARGET_FILE:quorbel_print> ${QP_RELEASE_DEBUG}
  COMMAND ${QP_LLVM_OBJCOPY} --strip-all --add-gnu-debuglink=${QP_RELEASE_DEBUG}
    $<TARGET_FILE:quorbel_print> ${QP_RELEASE_DLL}
  DEPENDS quorbel_print
  COMMENT "Stripping quorbel_print.dll, its debug information kept in quorbel_print.dll.debug")
# MSVC's import library from the .def file, as lib /def: makes one (the check links
# against it with lld-link, the MSVC-compatible linker).
add_custom_command(OUTPUT ${QP_MSVC_IMPORT_LIB}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QP_RELEASE_DIR}
  COMMAND ${QP_DLLTOOL} --machine i386:x86-64 --input-def ${CMAKE_SOURCE_DIR}/include/quorbel_print.def
    --dllname quorbel_print.dll --output-lib ${QP_MSVC_IMPORT_LIB}
  DEPENDS ${CMAKE_SOURCE_DIR}/include/quorbel_print.def
  COMMENT "Making the MSVC import library quorbel_print.lib")
add_custom_target(quorbel_print_release ALL DEPENDS ${QP_RELEASE_DLL} ${QP_RELEASE_DEBUG} ${QP_MSVC_IMPORT_LIB})

install(FILES ${QP_RELEASE_DLL} ${QP_RELEASE_DEBUG} ${QP_PDB} DESTINATION bin)
install(FILES $<TARGET_LINKER_FILE:quorbel_print> ${QP_MSVC_IMPORT_LIB} ${CMAKE_SOURCE_DIR}/include/quorbel_print.def
  DESTINATION lib)
install(FILES ${CMAKE_SOURCE_DIR}/include/quorbel_print.h DESTINATION include)
install(FILES ${CMAKE_SOURCE_DIR}/docs/host-guide.md DESTINATION doc)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/win32-host DESTINATION examples)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION .)

# Besides: what a host's build system and its review look for (host_kit.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/host_kit.cmake)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME quorbel_print)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME quorbel_print-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
