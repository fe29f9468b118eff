# Fails unless the dynamic symbols that LIBRARY defines are exactly EXPECTED
# (comma-separated, sorted).
execute_process(COMMAND ${NM} -D --defined-only --format=posix ${LIBRARY}
  OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY} with status ${status}")
endif()
string(REGEX MATCHALL "(^|\n)[^ \n]+" names "${listing}")
set(exported "")
foreach(name ${names})
  string(STRIP "${name}" name)
  list(APPEND exported ${name})
endforeach()
list(SORT exported)
list(JOIN exported "," exported)
if(NOT exported STREQUAL EXPECTED)
  message(FATAL_ERROR "${LIBRARY} exports '${exported}', expected '${EXPECTED}'")
endif()
