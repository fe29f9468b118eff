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
# Debian 12 package names: what the framework links (cairo, Pango, GLib, libjpeg),
# what Pango draws text with (fontconfig), and the font "Arial" resolves to.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "libc6, libstdc++6, libgcc-s1, libcairo2, libpango-1.0-0, libpangocairo-1.0-0, libglib2.0-0, libfontconfig1, libjpeg62-turbo, fonts-liberation2")
include(CPack)
