halverd_test(tinct_sqz_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/sqz_scan_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sqz_transform_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sqz_bitplane_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sqz_decoder_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sqz_decode_hash_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sqz_roundtrip_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../plugins/sqz_test.cpp
  DEPS tinct tinct_toolkit BASELINE_SIMD)
