halverd_library(tinct_jpeg SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/jpegload.cpp
  ${CMAKE_CURRENT_LIST_DIR}/jpegload_input.cpp
  ${CMAKE_CURRENT_LIST_DIR}/jpegload_scan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/jpegload_output.cpp
  ${CMAKE_CURRENT_LIST_DIR}/jpegload_idct.cpp
  ${CMAKE_CURRENT_LIST_DIR}/jpegload_upsample.cpp
  ${CMAKE_CURRENT_LIST_DIR}/jpegload_colour_avx2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/jpegload_idct_avx2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/jpegload_upsample_avx2.cpp
  DEPS vexel_core
)
