halverd_test(halverd_placement_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/lfo_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tiltfilter_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gliding_lanes_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/distance_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/psypan_test.cpp
  DEPS halverd_placement)
