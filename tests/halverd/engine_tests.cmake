halverd_test(halverd_engine_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/smoothing_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/declaration_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/processing_test.cpp
  DEPS halverd_engine)
halverd_test(halverd_factory_bank_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/factory_bank_test.cpp
  DEPS halverd_bank_writer)
