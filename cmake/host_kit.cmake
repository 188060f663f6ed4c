# What a host's build finds in the release package besides the DLL and its import
# libraries: the CMake config package (lib/cmake/quorbel_print), the pkg-config file
# (lib/pkgconfig), and at the package's top README.txt, CHANGELOG.md and the notices of
# what is linked into the DLL. Included from package.cmake.
include(CMakePackageConfigHelpers)

set(QP_HOST_KIT_DIR ${CMAKE_BINARY_DIR}/host-kit)
# Paths of the package's folders, relative to its top; the config file turns them into
# paths from its own place.
set(QP_BIN_DIR bin)
set(QP_LIB_DIR lib)
set(QP_INCLUDE_DIR include)
configure_package_config_file(${CMAKE_SOURCE_DIR}/packaging/quorbel_print-config.cmake.in
  ${QP_HOST_KIT_DIR}/quorbel_print-config.cmake
  INSTALL_DESTINATION lib/cmake/quorbel_print
  PATH_VARS QP_BIN_DIR QP_LIB_DIR QP_INCLUDE_DIR)
# A request for 1.x takes any 1.y.z at or above it; only 64-bit consumers (the version
# file refuses another CMAKE_SIZEOF_VOID_P).
write_basic_package_version_file(${QP_HOST_KIT_DIR}/quorbel_print-config-version.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
configure_file(${CMAKE_SOURCE_DIR}/packaging/quorbel_print.pc.in ${QP_HOST_KIT_DIR}/quorbel_print.pc @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/README.txt.in ${QP_HOST_KIT_DIR}/README.txt @ONLY)

install(FILES ${QP_HOST_KIT_DIR}/quorbel_print-config.cmake ${QP_HOST_KIT_DIR}/quorbel_print-config-version.cmake
  DESTINATION lib/cmake/quorbel_print)
install(FILES ${QP_HOST_KIT_DIR}/quorbel_print.pc DESTINATION lib/pkgconfig)
install(FILES ${QP_HOST_KIT_DIR}/README.txt ${CMAKE_SOURCE_DIR}/CHANGELOG.md
  ${CMAKE_SOURCE_DIR}/packaging/THIRD-PARTY-NOTICES.txt DESTINATION .)

# Inside this repository the example host and the test programs link the DLL built here
# under the package's name, with the header's folder as a consumer of the package gets it.
add_library(quorbel_print::quorbel_print ALIAS quorbel_print)
target_include_directories(quorbel_print INTERFACE $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}/include>)

# The link map of the DLL: which archives (and which of their members) went into it, for
# the check that THIRD-PARTY-NOTICES.txt names every component linked in. Named relative
# to the build folder, where the link runs: lld records its command line in the PDB,
# which must hold no folder of the building machine and be the same from any folder.
target_link_options(quorbel_print PRIVATE -Wl,-Map=quorbel_print.dll.map)
