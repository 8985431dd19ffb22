# The panorama and phase displays: geometry, gestures and drawing against golden
# pictures; their feeds from the real client's audio thread; the audio thread's
# allocations, counted through the GNU linker's symbol wrapping.
set(displays_golden ${CMAKE_CURRENT_LIST_DIR}/golden/displays)
halverd_test(halverd_displays_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/panorama_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/phasedisplay_test.cpp
  DEPS halverd_displays halverd_engine halverd_gui)
# The golden-picture helper of the GUI tests, pointed at the displays' pictures.
target_compile_definitions(halverd_displays_test PRIVATE HALVERD_GUI_GOLDEN_DIR="${displays_golden}")

halverd_test(halverd_displays_threads_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/displays_feed_test.cpp
  DEPS halverd_displays halverd_engine halverd_gui
  LABELS concurrency)

halverd_test(halverd_displays_realtime_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/displays_realtime_test.cpp
  DEPS halverd_displays halverd_engine halverd_gui)
target_link_options(halverd_displays_realtime_test PRIVATE
  -Wl,--wrap=malloc -Wl,--wrap=calloc -Wl,--wrap=realloc
  -Wl,--wrap=_ZN5vexel8platform20enterCriticalSectionEPNS0_15CriticalSectionE)
