# Install rules of one solver library: the shared object with its soname links
# in the libraries' own folder (the controls bind it there by file name), its
# public header under include/eqcharts, a pkg-config file, and membership
# of the eqcharts export set (the package config is written by
# EqchartsPackage.cmake once every member exists).
include_guard(GLOBAL)

# Everything of the solver libraries installs as the "solvers" component, so
# they can be installed (and the install checked) on their own.
function(eqcharts_install_solver target description)
  install(TARGETS ${target}
    EXPORT eqchartsTargets
    LIBRARY DESTINATION ${EQCHARTS_INSTALL_LIBDIR} COMPONENT solvers
    PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/eqcharts COMPONENT solvers)

  # Relocatable: the prefix is found from the .pc file's own directory.
  set(pcdir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
  if(IS_ABSOLUTE ${pcdir})
    set(EQCHARTS_PC_PREFIX ${CMAKE_INSTALL_PREFIX})
  else()
    file(RELATIVE_PATH up /root/${pcdir} /root)
    string(REGEX REPLACE "/$" "" up "${up}")
    set(EQCHARTS_PC_PREFIX "\${pcfiledir}/${up}")
  endif()
  set(EQCHARTS_PC_NAME ${target})
  set(EQCHARTS_PC_DESCRIPTION "${description}")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/eqcharts-solver.pc.in
    ${CMAKE_CURRENT_BINARY_DIR}/${target}.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${target}.pc
    DESTINATION ${pcdir} COMPONENT solvers)
endfunction()
