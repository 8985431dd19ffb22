# A library that will not load is reported with the loader's own reason (dlerror natively,
# the system's message under wine), and flsim fails.
set(run ${FLSIM})
if(WINEPREFIX)
  set(run ${CMAKE_COMMAND} -E env WINEPREFIX=${WINEPREFIX} WINEDEBUG=-all wine ${FLSIM})
endif()
execute_process(COMMAND ${run} ${WORK_MISSING} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 1 OR NOT err MATCHES "^flsim: cannot load [^\n]*no-such-library[^\n]*: [A-Za-z][^\n]+\r?\n$")
  message(FATAL_ERROR "a missing library should fail (1) with the loader's reason, not (${rc}):\n${out}${err}")
endif()
