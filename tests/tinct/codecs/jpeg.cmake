# JPEG decoder tests. Those that make their files with libjpeg run natively only; the
# committed fixtures (made by jpeg-fixture-gen) run everywhere.
function(jpeg_embed out dir pattern name)
  file(GLOB inputs CONFIGURE_DEPENDS ${dir}/${pattern})
  if(ARGN)
    list(APPEND inputs ${dir}/${ARGN})
  endif()
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DDIR=${dir} -DPATTERN=${pattern} -DNAME=${name} -DOUT=${out}
            -DMANIFEST=${ARGN} -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/embed_fixtures.cmake
    DEPENDS ${inputs} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/embed_fixtures.cmake VERBATIM)
endfunction()
set(jpeg_fixture_dir ${PROJECT_SOURCE_DIR}/tests/tinct/fixtures/jpeg)
set(jpeg_fixture_source ${CMAKE_CURRENT_BINARY_DIR}/jpeg_fixtures.cpp)
jpeg_embed(${jpeg_fixture_source} ${jpeg_fixture_dir} "*.jpg" kJpegFixtures expected.txt)
set(jpeg_fuzz_source ${CMAKE_CURRENT_BINARY_DIR}/jpeg_fuzz_inputs.cpp)
jpeg_embed(${jpeg_fuzz_source} ${PROJECT_SOURCE_DIR}/fuzz/jpeg/corpus "*" kJpegFuzzInputs)

halverd_test(tinct_jpeg_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/jpegload_test.cpp ${CMAKE_CURRENT_LIST_DIR}/jpegload_idct_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/jpegload_fixture_test.cpp ${CMAKE_CURRENT_LIST_DIR}/jpegload_avx2_test.cpp
          ${jpeg_fixture_source}
          ${PROJECT_SOURCE_DIR}/fuzz/jpeg/jpeg_fuzzer.cpp ${jpeg_fuzz_source}
  DEPS tinct_jpeg BASELINE_SIMD)

if(NOT WIN32)
  find_package(JPEG REQUIRED)
  add_library(tinct_jpeg_reference STATIC ${CMAKE_CURRENT_LIST_DIR}/jpeg_reference.cpp)
  target_link_libraries(tinct_jpeg_reference PUBLIC halverd_flags JPEG::JPEG)
  target_include_directories(tinct_jpeg_reference PUBLIC ${PROJECT_SOURCE_DIR}/tests)
  halverd_test(tinct_jpeg_reference_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/jpegload_reference_test.cpp ${jpeg_fixture_source}
    DEPS tinct_jpeg tinct_jpeg_reference BASELINE_SIMD)
  # Remakes tests/tinct/fixtures/jpeg and the fuzzer's seeds: jpeg-fixture-gen FIXTURES CORPUS
  add_executable(jpeg-fixture-gen ${CMAKE_CURRENT_LIST_DIR}/jpeg_fixture_gen.cpp)
  target_link_libraries(jpeg-fixture-gen PRIVATE tinct_jpeg tinct_jpeg_reference)
endif()

halverd_test(tinct_jpeg_loader_test
  SOURCES ${PROJECT_SOURCE_DIR}/tests/tinct/plugins/jpeg_test.cpp
  DEPS tinct BASELINE_SIMD)
