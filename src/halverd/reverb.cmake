# The room reverb: absorption and band splitter, early reflections, the late tank and
# the room section that drives them.
halverd_library(halverd_reverb
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/sos64.cpp
    ${CMAKE_CURRENT_LIST_DIR}/absorption.cpp
    ${CMAKE_CURRENT_LIST_DIR}/band_splitter_bank.cpp
    ${CMAKE_CURRENT_LIST_DIR}/band_splitter_bank_avx2.cpp
    ${CMAKE_CURRENT_LIST_DIR}/early.cpp
    ${CMAKE_CURRENT_LIST_DIR}/crest_levels.cpp
    ${CMAKE_CURRENT_LIST_DIR}/crest_levels_avx2.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dattorro.cpp
    ${CMAKE_CURRENT_LIST_DIR}/room.cpp
  DEPS vexel_core vexel_dsp tolvar_dsp)
