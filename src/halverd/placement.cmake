# Placement chain of the engine: LFO, tilt, distance and the psycho-acoustic panner.
halverd_library(halverd_placement SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/lfo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tiltfilter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tiltfilter_avx2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gliding_lanes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gliding_lanes_avx2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bessel_ramps.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bessel_ramps_avx2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/distance.cpp
  ${CMAKE_CURRENT_LIST_DIR}/psypan.cpp
  DEPS vexel_dsp tolvar_dsp vexel_core)
