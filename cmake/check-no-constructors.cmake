# Fails when an object file of the given archives has load-time constructors: the
# plug-in library must run nothing of its own when the host loads it.
foreach(archive IN LISTS ARCHIVES)
  execute_process(COMMAND ${OBJDUMP} -h ${archive} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "objdump failed on ${archive}")
  endif()
  if(dump MATCHES "\\.(ctors|init_array)")
    message(FATAL_ERROR "${archive} has load-time constructors")
  endif()
endforeach()
