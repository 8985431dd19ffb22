halverd_test(halverd_reverb_test
  SOURCES
    absorption_test.cpp
    early_test.cpp
    dattorro_input_test.cpp
    dattorro_tank_test.cpp
    room_test.cpp
  DEPS halverd_reverb)
