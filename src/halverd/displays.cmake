# The editor's two displays fed from the audio thread: the stereo field and the phase scope.
halverd_library(halverd_displays SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/panorama.cpp
  ${CMAKE_CURRENT_LIST_DIR}/phasedisplay.cpp
  DEPS vexel_gui vexel_canvas vexel_client vexel_core)
