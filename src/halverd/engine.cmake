# The plug-in's client: declaration, factory presets, reset and block processing.
halverd_library(halverd_engine
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/main.cpp
    ${CMAKE_CURRENT_LIST_DIR}/main_process.cpp
    ${CMAKE_CURRENT_LIST_DIR}/predelay_parameter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/factory_bank.cpp
  DEPS vexel_client halverd_placement halverd_reverb vexel_dsp tolvar_dsp vexel_core halverd_gui)
