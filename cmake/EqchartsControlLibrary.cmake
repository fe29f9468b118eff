set(EQCHARTS_CONTROL_LIBRARY_MAP ${PROJECT_SOURCE_DIR}/platform/control/control_library.map)

# Makes `target` a control library: NAME.ocx beside the framework library,
# found through its own folder, exporting exactly the four server entries.
function(eqcharts_control_library target)
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    SUFFIX ".ocx"
    OUTPUT_NAME ${target}
    BUILD_WITH_INSTALL_RPATH ON
    INSTALL_RPATH "$ORIGIN")
  target_link_options(${target} PRIVATE
    -Wl,--enable-new-dtags
    -Wl,--no-undefined
    -Wl,--version-script=${EQCHARTS_CONTROL_LIBRARY_MAP})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${EQCHARTS_CONTROL_LIBRARY_MAP})
  eqcharts_target(${target})
  install(TARGETS ${target} LIBRARY DESTINATION ${EQCHARTS_INSTALL_LIBDIR} COMPONENT charts)
endfunction()
