# halverd_library(NAME SOURCES ... [DEPS ...])
#   A static library of plug-in code: no exceptions, the project's flags.
function(halverd_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_link_libraries(${name} PUBLIC halverd_flags ${A_DEPS} PRIVATE halverd_noexcept)
endfunction()

# halverd_test(NAME SOURCES ... [DEPS ...] [LABELS ...])
#   One googletest program run as one test, so that the Windows build starts
#   wine once per program rather than once per case.
function(halverd_test name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE halverd_flags ${A_DEPS} gmock gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS "unit;${A_LABELS}" TIMEOUT 600)
  if(WIN32)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wineprefix)
  endif()
endfunction()

# halverd_tool(NAME SOURCES ... [DEPS ...]): a command-line program.
function(halverd_tool name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE halverd_flags ${A_DEPS})
endfunction()

# halverd_bench(NAME SOURCES ... [DEPS ...]): a Google Benchmark program (native only).
function(halverd_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE halverd_flags ${A_DEPS} benchmark::benchmark)
endfunction()

# halverd_fuzzer(NAME SOURCES ... [DEPS ...] [CORPUS dir] [DICT file])
#   A libFuzzer harness; the test command runs each one briefly.
function(halverd_fuzzer name)
  cmake_parse_arguments(A "" "CORPUS;DICT" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE halverd_flags ${A_DEPS})
  set_property(GLOBAL APPEND PROPERTY HALVERD_FUZZERS "${name}|${A_CORPUS}|${A_DICT}")
endfunction()
