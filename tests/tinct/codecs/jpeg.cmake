# JPEG decoder tests. Those that make their files with libjpeg run natively only.
if(NOT WIN32)
  find_package(JPEG REQUIRED)
  add_library(tinct_jpeg_reference STATIC ${CMAKE_CURRENT_LIST_DIR}/jpeg_reference.cpp)
  target_link_libraries(tinct_jpeg_reference PUBLIC halverd_flags JPEG::JPEG)
  target_include_directories(tinct_jpeg_reference PUBLIC ${PROJECT_SOURCE_DIR}/tests)
  halverd_test(tinct_jpeg_reference_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/jpegload_reference_test.cpp
    DEPS tinct_jpeg tinct_jpeg_reference)
endif()
