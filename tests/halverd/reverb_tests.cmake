halverd_test(halverd_reverb_test
  SOURCES
    absorption_test.cpp
    band_splitter_bank_test.cpp
    early_test.cpp
    dattorro_input_test.cpp
    dattorro_tank_test.cpp
    room_test.cpp
  DEPS halverd_reverb
  BASELINE_SIMD)

# The room section as the plug-in's mixes use it.
if(TARGET halverd_engine)
  halverd_test(halverd_room_engine_test
    SOURCES room_engine_test.cpp
    DEPS halverd_engine halverd_gui)
endif()
