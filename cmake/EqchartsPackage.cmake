# Package config for find_package(eqcharts): imported targets eqcharts::<name>
# for every library installed into the eqchartsTargets export set.
include(CMakePackageConfigHelpers)

set(EQCHARTS_CMAKE_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/eqcharts)

install(EXPORT eqchartsTargets
  NAMESPACE eqcharts::
  FILE eqchartsTargets.cmake
  DESTINATION ${EQCHARTS_CMAKE_INSTALL_DIR}
  COMPONENT solvers)

configure_package_config_file(
  ${CMAKE_CURRENT_LIST_DIR}/eqchartsConfig.cmake.in
  ${PROJECT_BINARY_DIR}/eqchartsConfig.cmake
  INSTALL_DESTINATION ${EQCHARTS_CMAKE_INSTALL_DIR})
write_basic_package_version_file(
  ${PROJECT_BINARY_DIR}/eqchartsConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/eqchartsConfig.cmake
  ${PROJECT_BINARY_DIR}/eqchartsConfigVersion.cmake
  DESTINATION ${EQCHARTS_CMAKE_INSTALL_DIR}
  COMPONENT solvers)
