# cmake -P script: makes the Debian package of the build tree in a scratch
# folder and checks that it declares every run-time dependency and holds the
# program and the libraries' folder under /usr.
cmake_minimum_required(VERSION 3.25)
foreach(var BUILD_DIR LIBDIR DEBIAN_DEPENDS)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "debian_package: ${var} is not set")
  endif()
endforeach()

execute_process(COMMAND mktemp -d -t eqcharts-deb.XXXXXX
  OUTPUT_VARIABLE work OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND cpack -G DEB -B ${work} WORKING_DIRECTORY ${BUILD_DIR}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
file(GLOB packages ${work}/*.deb)
list(LENGTH packages count)
if(NOT rc EQUAL 0 OR NOT count EQUAL 1)
  message(FATAL_ERROR "cpack -G DEB failed (${rc}) or made ${count} packages:\n${out}")
endif()

execute_process(COMMAND dpkg-deb --field ${packages} Depends
  OUTPUT_VARIABLE depends OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE ", " ";" declared "${depends}")
if(NOT declared STREQUAL DEBIAN_DEPENDS)
  message(FATAL_ERROR "the package depends on \"${depends}\", not on \"${DEBIAN_DEPENDS}\"")
endif()

execute_process(COMMAND dpkg-deb --contents ${packages} OUTPUT_VARIABLE contents COMMAND_ERROR_IS_FATAL ANY)
foreach(file bin/chart-host ${LIBDIR}/libeqplatform.so.1 ${LIBDIR}/Vitrane.ocx ${LIBDIR}/Ammonia.ocx
    ${LIBDIR}/Ethylene.ocx ${LIBDIR}/libvitrasolve.so ${LIBDIR}/libethyl.so ${LIBDIR}/libintegration.so
    ${LIBDIR}/libammonia.so include/eqcharts/vitrasolve.h)
  string(FIND "${contents}" " ./usr/${file}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the package has no /usr/${file}:\n${contents}")
  endif()
endforeach()
file(REMOVE_RECURSE ${work})
