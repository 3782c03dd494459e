# What `cmake --install` puts under the prefix: the three shared libraries (with vek_system's two modules), the
# public headers, vekgeom and its output modules, the CMake package VEKGeometry (targets VEK::geometry, VEK::system,
# VEK::utils) and a pkg-config file. The version is the project's.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(VEK_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/VEKGeometry)

foreach(library geometry system utils)
  set_target_properties(vek_${library} PROPERTIES
    EXPORT_NAME ${library}
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}
    # The libraries find each other next to themselves.
    INSTALL_RPATH "$ORIGIN")
endforeach()
set_target_properties(vekgeom PROPERTIES INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")

install(TARGETS vek_geometry vek_system vek_utils EXPORT VEKGeometryTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# vek_system's modules, which it loads from beside itself: the STEP reader to read a STEP file's names and colours,
# the kernel's builders for the first Boolean, primitive or isolated model read.
install(TARGETS vek_step_reader vek_kernel_builders LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(TARGETS vekgeom RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# vekgeom's output modules, which it loads from here when it writes a mesh or a picture.
install(TARGETS vekgeom_mesh_writer vekgeom_renderer LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/vekgeom)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/vek ${PROJECT_BINARY_DIR}/include/vek
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

install(EXPORT VEKGeometryTargets NAMESPACE VEK:: DESTINATION ${VEK_CMAKE_PACKAGE_DIR})
set(VEK_BOOST_VERSION ${Boost_MAJOR_VERSION}.${Boost_MINOR_VERSION})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/VEKGeometryConfig.cmake.in
  ${PROJECT_BINARY_DIR}/VEKGeometryConfig.cmake INSTALL_DESTINATION ${VEK_CMAKE_PACKAGE_DIR})
# Until 1.0 a minor version may change the interfaces.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/VEKGeometryConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/VEKGeometryConfig.cmake ${PROJECT_BINARY_DIR}/VEKGeometryConfigVersion.cmake
  DESTINATION ${VEK_CMAKE_PACKAGE_DIR})

# The pkg-config file finds the prefix from its own place, so that --prefix at install time holds.
file(RELATIVE_PATH VEK_PC_RELATIVE_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" VEK_PC_RELATIVE_PREFIX "${VEK_PC_RELATIVE_PREFIX}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/vek-geometry.pc.in ${PROJECT_BINARY_DIR}/vek-geometry.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/vek-geometry.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
