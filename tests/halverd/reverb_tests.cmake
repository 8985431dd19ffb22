halverd_test(halverd_reverb_test
  SOURCES
    absorption_test.cpp
  DEPS halverd_reverb)
