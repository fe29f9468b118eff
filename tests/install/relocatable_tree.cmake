# cmake -P script: install into a scratch prefix, register the installed controls
# with the installed chart-host, render the three charts, and check that every
# library of ours that the loader maps comes from the installed tree and none
# from the build tree. Then move the tree elsewhere and do it all again.
# Also checks that every system library our objects link comes from a package
# that the Debian package declares.
cmake_minimum_required(VERSION 3.25)
foreach(var BUILD_DIR BINDIR LIBDIR DEBIAN_DEPENDS CHECK_DEPENDS)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "relocatable_tree: ${var} is not set")
  endif()
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/../support/run_command.cmake)

# Outside the build tree, so that a path into the build tree cannot pass for one into the install.
execute_process(COMMAND mktemp -d -t eqcharts-install.XXXXXX
  OUTPUT_VARIABLE work OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
file(REAL_PATH ${BUILD_DIR} build_dir)

# Every library the installed tree must hold in its libraries' folder.
set(libraries libeqplatform.so.1 Ammonia.ocx Ethylene.ocx Vitrane.ocx
    libvitrasolve.so libethyl.so libintegration.so libammonia.so)

# Fails when `text` mentions the build tree.
function(expect_no_build_tree text what)
  string(FIND "${text}" "${build_dir}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "${what} reaches into the build tree ${build_dir}:\n${text}")
  endif()
endfunction()

# Renders one chart with the loader reporting every object it starts
# (LD_DEBUG=libs: "calling init: PATH"); checks the PNG and that each library of
# `expected` was started from `libdir`.
function(render prefix registry tag progid expected)
  set(png ${work}/${tag}-${progid}.png)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env LD_DEBUG=libs
      ${prefix}/${BINDIR}/chart-host --registry ${registry} render ${progid} --size 11340x8265 --run ${ARGN} -o ${png}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE trace)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "render ${progid} (${tag}) failed (${rc}):\n${out}\n${trace}")
  endif()
  file(READ ${png} signature LIMIT 8 HEX)
  if(NOT signature STREQUAL "89504e470d0a1a0a")
    message(FATAL_ERROR "render ${progid} (${tag}): ${png} is not a PNG file (starts ${signature})")
  endif()
  expect_no_build_tree("${trace}" "render ${progid} (${tag})")
  file(REAL_PATH ${prefix}/${LIBDIR} libdir)
  string(REGEX MATCHALL "calling init: [^\n]+" inits "${trace}")
  foreach(library ${expected})
    set(found "")
    foreach(init ${inits})
      string(REGEX REPLACE "^calling init: " "" path "${init}")
      get_filename_component(name ${path} NAME)
      if(name STREQUAL library)
        file(REAL_PATH ${path} found)
        get_filename_component(found ${found} DIRECTORY)
      endif()
    endforeach()
    if(NOT found STREQUAL libdir)
      message(FATAL_ERROR "render ${progid} (${tag}): ${library} was started from \"${found}\", not ${libdir}")
    endif()
  endforeach()
  message(STATUS "render ${progid} (${tag}): ok")
endfunction()

# Each library that an installed object links by name (its NEEDED entries),
# apart from our own, must come from a Debian package the package depends on.
function(expect_declared_dependencies file libdir)
  execute_process(COMMAND readelf -d ${file} OUTPUT_VARIABLE dynamic COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ldd ${file} OUTPUT_VARIABLE resolved COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL "\\(NEEDED\\)[^[]+\\[[^]]+\\]" needed "${dynamic}")
  foreach(entry ${needed})
    string(REGEX REPLACE ".*\\[(.+)\\]" "\\1" name "${entry}")
    if(EXISTS ${libdir}/${name} OR name MATCHES "^ld-linux")
      continue()
    endif()
    string(REGEX REPLACE "([.+])" "\\\\\\1" pattern "${name}")
    if(NOT resolved MATCHES "${pattern} => ([^ ]+)")
      message(FATAL_ERROR "ldd ${file}: ${name} is not found:\n${resolved}")
    endif()
    set(path ${CMAKE_MATCH_1})
    execute_process(COMMAND dpkg-query -S ${path} RESULT_VARIABLE rc OUTPUT_VARIABLE owner ERROR_QUIET)
    if(NOT rc EQUAL 0)
      file(REAL_PATH ${path} path)
      execute_process(COMMAND dpkg-query -S ${path} RESULT_VARIABLE rc OUTPUT_VARIABLE owner ERROR_QUIET)
    endif()
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "${file} links ${name} (${path}), which no Debian package holds")
    endif()
    string(REGEX REPLACE "[:,].*" "" package "${owner}")
    if(NOT package IN_LIST DEBIAN_DEPENDS)
      message(FATAL_ERROR "${file} links ${name} from the package ${package}, which the Debian package does not declare (declared: ${DEBIAN_DEPENDS})")
    endif()
  endforeach()
endfunction()

function(check_tree prefix tag)
  set(host ${prefix}/${BINDIR}/chart-host)
  set(libdir ${prefix}/${LIBDIR})
  foreach(library ${libraries})
    if(NOT EXISTS ${libdir}/${library})
      message(FATAL_ERROR "relocatable_tree: ${LIBDIR}/${library} is missing from ${prefix}")
    endif()
  endforeach()
  if(CHECK_DEPENDS AND tag STREQUAL "installed" AND EXISTS /usr/bin/dpkg-query)
    foreach(file ${host} ${libraries})
      if(NOT IS_ABSOLUTE ${file})
        set(file ${libdir}/${file})
      endif()
      expect_declared_dependencies(${file} ${libdir})
    endforeach()
  endif()
  foreach(file ${host} ${libdir}/Ammonia.ocx ${libdir}/Ethylene.ocx ${libdir}/Vitrane.ocx)
    execute_process(COMMAND ldd ${file} OUTPUT_VARIABLE needs COMMAND_ERROR_IS_FATAL ANY)
    expect_no_build_tree("${needs}" "ldd ${file}")
    if(NOT needs MATCHES "libeqplatform\\.so\\.1 => ([^ ]+)")
      message(FATAL_ERROR "ldd ${file}: the framework is not found:\n${needs}")
    endif()
    file(REAL_PATH ${CMAKE_MATCH_1} framework)
    file(REAL_PATH ${libdir}/libeqplatform.so.1 installed)
    if(NOT framework STREQUAL installed)
      message(FATAL_ERROR "ldd ${file}: the framework resolves to ${framework}, not ${installed}")
    endif()
  endforeach()

  set(registry ${work}/registry-${tag}.txt)
  run("register (${tag})" ${host} --registry ${registry} register
    ${libdir}/Ammonia.ocx ${libdir}/Ethylene.ocx ${libdir}/Vitrane.ocx)
  render(${prefix} ${registry} ${tag} Ammonia.Nitrane "libeqplatform.so.1;Ammonia.ocx;libammonia.so"
    --call GetData)
  render(${prefix} ${registry} ${tag} Ethylene.Olefane "libeqplatform.so.1;Ethylene.ocx;libethyl.so"
    --call GetData)
  render(${prefix} ${registry} ${tag} Vitralab.Vitrane
    "libeqplatform.so.1;Vitrane.ocx;libvitrasolve.so;libintegration.so"
    --call GetData --set Temperature=450 --call CmdTemperature)
endfunction()

run("install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${work}/installed)
check_tree(${work}/installed installed)
file(MAKE_DIRECTORY ${work}/elsewhere)
file(RENAME ${work}/installed ${work}/elsewhere/moved)
check_tree(${work}/elsewhere/moved moved)
file(REMOVE_RECURSE ${work})
