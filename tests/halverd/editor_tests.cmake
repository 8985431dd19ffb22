# The plug-in's editor on its real client: layout at every size, push-button rows,
# conditions between controls, and the audio thread's way to the displays.
halverd_test(halverd_editor_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/editor_test.cpp
  DEPS halverd_engine halverd_gui)

# Through the real library and the host simulator; natively the library's window is the
# headless one, whose events the test injects.
if(NOT WIN32)
  halverd_test(halverd_editor_host_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/editor_host_test.cpp
    DEPS flsim_kit vexel_window)
  target_compile_definitions(halverd_editor_host_test PRIVATE HALVERD_PLUGIN_PATH="$<TARGET_FILE:halverd_plugin>")
  add_dependencies(halverd_editor_host_test halverd_plugin)
endif()

# Under wine: the real DLL's Win32 window inside a parent window the test makes, on a
# desktop of the program's own (another test program may have started the shared one
# without a display).
if(WIN32)
  halverd_test(halverd_editor_win32_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/editor_win32_test.cpp ${PROJECT_SOURCE_DIR}/tests/vexel/window/win32_test_desktop.cpp
    DEPS flsim_kit vexel_window
    WINDOWS_DISPLAY)
  target_compile_definitions(halverd_editor_win32_test PRIVATE HALVERD_PLUGIN_PATH="$<TARGET_FILE:halverd_plugin>")
  add_dependencies(halverd_editor_win32_test halverd_plugin)
endif()

# Host automation on another thread during the first open; run under ThreadSanitizer.
halverd_test(halverd_editor_threads_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/editor_threads_test.cpp
  DEPS halverd_engine halverd_gui
  LABELS concurrency)
