# halverd_library(NAME SOURCES ... [DEPS ...])
#   A static library of plug-in code: no exceptions, the project's flags.
function(halverd_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_link_libraries(${name} PUBLIC halverd_flags ${A_DEPS} PRIVATE halverd_noexcept)
endfunction()

# halverd_test(NAME SOURCES ... [DEPS ...] [LABELS ...] [WINDOWS_DISPLAY] [BASELINE_SIMD])
#   One googletest program run as one test, so that the Windows build starts
#   wine once per program rather than once per case. WINDOWS_DISPLAY: the Windows
#   build runs the program on a virtual X display of its own (it opens windows).
#   BASELINE_SIMD: the program runs a second time with the SSE2 paths forced.
function(halverd_test name)
  cmake_parse_arguments(A "WINDOWS_DISPLAY;BASELINE_SIMD" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE halverd_flags ${A_DEPS} gmock gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  if(WIN32 AND A_WINDOWS_DISPLAY)
    add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/cmake/with-virtual-display.sh
             ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:${name}>)
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  set_tests_properties(${name} PROPERTIES LABELS "unit;${A_LABELS}" TIMEOUT 600)
  if(WIN32)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wineprefix)
  endif()
  if(A_BASELINE_SIMD)
    # The same program again on the SSE2 paths, whatever the processor offers.
    add_test(NAME ${name}_sse2 COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:${name}>)
    set_tests_properties(${name}_sse2 PROPERTIES LABELS "unit;${A_LABELS}" TIMEOUT 600
                         ENVIRONMENT HALVERD_SIMD=sse2)
    if(WIN32)
      set_tests_properties(${name}_sse2 PROPERTIES FIXTURES_REQUIRED wineprefix)
    endif()
  endif()
endfunction()

# halverd_tool(NAME SOURCES ... [DEPS ...]): a command-line program; its --version prints
# HALVERD_VERSION from halverd/version.h.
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

# halverd_fuzzer(NAME SOURCES ... [DEPS ...] [CORPUS dir] [CRASHES dir] [DICT file])
#   A libFuzzer harness; the test command runs each one briefly, after replaying its
#   committed corpus and the inputs that once made it fail (CRASHES).
function(halverd_fuzzer name)
  cmake_parse_arguments(A "" "CORPUS;CRASHES;DICT" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE halverd_flags ${A_DEPS})
  set_property(GLOBAL APPEND PROPERTY HALVERD_FUZZERS "${name}|${A_CORPUS}|${A_DICT}|${A_CRASHES}")
endfunction()

# halverd_plugin_library(NAME SOURCES ... [DEPS ...])
#   A plug-in library for the host: the FL Studio binding linked whole, exporting only
#   CreatePlugInstance. One of SOURCES or DEPS defines vexel::flp::createPluginClient.
function(halverd_plugin_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  set(sources ${A_SOURCES})
  if(WIN32)
    list(APPEND sources ${PROJECT_SOURCE_DIR}/src/halverd/dllmain.cpp)
  endif()
  add_library(${name} SHARED ${sources})
  target_link_libraries(${name} PRIVATE halverd_flags halverd_noexcept
    -Wl,--whole-archive vexel_flp -Wl,--no-whole-archive ${A_DEPS} vexel_client vexel_core)
  if(WIN32)
    set_target_properties(${name} PROPERTIES PREFIX "")
    target_link_options(${name} PRIVATE -Wl,--exclude-all-symbols)
  else()
    target_link_options(${name} PRIVATE -Wl,--version-script=${PROJECT_SOURCE_DIR}/src/halverd/exports.map)
    # clang links its sanitizer runtime into programs only, so the fuzz build's library
    # leaves the runtime's symbols to the program that loads it.
    if(NOT HALVERD_FUZZ)
      target_link_options(${name} PRIVATE -Wl,--no-undefined)
    endif()
  endif()
endfunction()
