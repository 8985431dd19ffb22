# SQZ: the wavelet image decoder, linked into the image library (the encoder is a tool).
halverd_library(tinct_sqz SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/sqz.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sqz_bitplane.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sqz_colour.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sqz_format.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sqz_scan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sqz_wavelet.cpp
  DEPS vexel_core)
