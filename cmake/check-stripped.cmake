# Fails unless the DLL handed to users carries no debug information and still exports
# the host's entry.
execute_process(COMMAND ${OBJDUMP} -h -p ${DLL} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "objdump failed on ${DLL}")
endif()
if(dump MATCHES "\\.debug_")
  message(FATAL_ERROR "${DLL} carries debug sections")
endif()
if(NOT dump MATCHES "CreatePlugInstance")
  message(FATAL_ERROR "${DLL} does not export CreatePlugInstance")
endif()
file(SIZE ${DLL} bytes)
message(STATUS "${DLL}: ${bytes} bytes")
