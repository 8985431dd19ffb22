halverd_test(halverd_engine_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/smoothing_test.cpp
  DEPS vexel_core)
