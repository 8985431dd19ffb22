# The plug-in's parameters, which the preset-bank tool shares.
halverd_library(halverd_parameters
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/main_parameters.cpp
    ${CMAKE_CURRENT_LIST_DIR}/predelay_parameter.cpp
  DEPS vexel_client vexel_core)
# The plug-in's client: declaration, factory presets, reset and block processing. Its
# createGraphics is the editor's library's (editor.cmake), so a program that makes a
# client links halverd_gui as well, after this library.
halverd_library(halverd_engine
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/main.cpp
    ${CMAKE_CURRENT_LIST_DIR}/main_process.cpp
    ${CMAKE_CURRENT_LIST_DIR}/factory_bank.cpp
  DEPS halverd_parameters vexel_client halverd_placement halverd_reverb vexel_dsp tolvar_dsp vexel_core)
