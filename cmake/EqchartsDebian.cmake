# `cpack -G DEB` in the build tree: one Debian package of the installed tree
# (chart-host, the libraries' folder, headers, CMake package, pkg-config files).
set(CPACK_PACKAGE_NAME eqcharts)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "eqcharts developers <eqcharts@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Equilibrium charts of three industrial reactions")
set(CPACK_PACKAGE_DESCRIPTION
  "Two solver libraries, three chart control libraries on their own control framework, and chart-host, the container program that registers the controls and renders them as PNG.")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
include(${CMAKE_CURRENT_LIST_DIR}/EqchartsDebianDepends.cmake)
list(JOIN EQCHARTS_DEBIAN_DEPENDS ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
include(CPack)
