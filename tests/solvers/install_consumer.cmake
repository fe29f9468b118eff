# cmake -P script: install the solver libraries into a scratch prefix, check the
# installed tree, then configure, build and run the consumer project against it.
foreach(var BUILD_DIR CONSUMER_DIR WORK_DIR C_COMPILER LIBDIR SOLVER_LIBDIR INCLUDEDIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "install_consumer: ${var} is not set")
  endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/../support/run_command.cmake)

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})

run("install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} --component solvers)

foreach(file
    ${SOLVER_LIBDIR}/libvitrasolve.so.1.0.0 ${SOLVER_LIBDIR}/libvitrasolve.so.1 ${SOLVER_LIBDIR}/libvitrasolve.so
    ${SOLVER_LIBDIR}/libethyl.so.1.0.0 ${SOLVER_LIBDIR}/libethyl.so.1 ${SOLVER_LIBDIR}/libethyl.so
    ${INCLUDEDIR}/eqcharts/vitrasolve.h ${INCLUDEDIR}/eqcharts/ethyl.h
    ${LIBDIR}/pkgconfig/vitrasolve.pc ${LIBDIR}/pkgconfig/ethyl.pc
    ${LIBDIR}/cmake/eqcharts/eqchartsConfig.cmake
    ${LIBDIR}/cmake/eqcharts/eqchartsConfigVersion.cmake
    ${LIBDIR}/cmake/eqcharts/eqchartsTargets.cmake)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "install_consumer: ${file} is missing from the installed tree ${prefix}")
  endif()
endforeach()
foreach(link libvitrasolve.so.1 libethyl.so.1)
  if(NOT IS_SYMLINK ${prefix}/${SOLVER_LIBDIR}/${link})
    message(FATAL_ERROR "install_consumer: ${SOLVER_LIBDIR}/${link} is not a symbolic link")
  endif()
endforeach()

# A sanitized build's libraries need the sanitizer runtime in the program too.
set(flags "")
if(SANITIZE)
  set(flags "-fsanitize=${SANITIZE}")
endif()

set(ENV{PKG_CONFIG_PATH} ${prefix}/${LIBDIR}/pkgconfig)
run("configure consumer" ${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${WORK_DIR}/build
  -DCMAKE_C_COMPILER=${C_COMPILER}
  -DCMAKE_PREFIX_PATH=${prefix}
  -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
  "-DCMAKE_C_FLAGS=${flags}"
  "-DCMAKE_EXE_LINKER_FLAGS=${flags}")
run("build consumer" ${CMAKE_COMMAND} --build ${WORK_DIR}/build)
run("run consumer (find_package)" ${WORK_DIR}/build/consumer_cmake)
run("run consumer (pkg-config)" ${WORK_DIR}/build/consumer_pkgconfig)
