# Compiler settings shared by every target of the project.

# Floating point must stay exactly as written: no contraction into fused
# multiply-adds, no fast-math, no host-specific instruction sets.
add_compile_options(-ffp-contract=off)

set(EQCHARTS_SANITIZE "" CACHE STRING "Sanitizers to build with (for example address,undefined)")
if(EQCHARTS_SANITIZE)
  add_compile_options(-fsanitize=${EQCHARTS_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${EQCHARTS_SANITIZE})
endif()

# Warnings stop the build only when asked: the presets and CI ask, while a
# packager's plain build on a newer compiler still builds past a new warning.
option(EQCHARTS_WERROR "Treat compiler warnings as errors" OFF)

# The warnings of the project's own code.
function(eqcharts_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra $<$<BOOL:${EQCHARTS_WERROR}>:-Werror>)
endfunction()

# Warnings and hidden symbols for the project's own code.
function(eqcharts_target target)
  eqcharts_warnings(${target})
  set_target_properties(${target} PROPERTIES
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# Glob the sources of one folder; new files are picked up on the next build.
function(eqcharts_sources out dir)
  file(GLOB files CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  list(FILTER files EXCLUDE REGEX "_test\\.cpp$")
  set(${out} ${files} PARENT_SCOPE)
endfunction()
