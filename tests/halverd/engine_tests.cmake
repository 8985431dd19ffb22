halverd_test(halverd_engine_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/smoothing_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/declaration_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/processing_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rates_test.cpp
  DEPS halverd_engine halverd_gui)
halverd_test(halverd_factory_bank_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/factory_bank_test.cpp
  DEPS halverd_bank_writer halverd_engine)

# Allocations and lock waits are counted through the GNU linker's symbol wrapping.
halverd_test(halverd_realtime_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/realtime_test.cpp
  DEPS halverd_engine halverd_gui)
target_link_options(halverd_realtime_test PRIVATE
  -Wl,--wrap=malloc -Wl,--wrap=calloc -Wl,--wrap=realloc
  -Wl,--wrap=_ZN5vexel8platform20enterCriticalSectionEPNS0_15CriticalSectionE)

halverd_test(halverd_plugin_library_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/plugin_library_test.cpp
  DEPS flsim_kit)
target_compile_definitions(halverd_plugin_library_test PRIVATE HALVERD_PLUGIN_PATH="$<TARGET_FILE:halverd_plugin>")
add_dependencies(halverd_plugin_library_test halverd_plugin)
halverd_test(halverd_render_checksum_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/render_checksum_test.cpp
  DEPS halverd_engine halverd_gui
  BASELINE_SIMD)

if(WIN32)
  add_test(NAME halverd_user_dll_is_stripped
           COMMAND ${CMAKE_COMMAND} -DOBJDUMP=x86_64-w64-mingw32-objdump
                   -DDLL=$<TARGET_FILE_DIR:halverd_plugin>/user/Halverd.dll
                   -P ${PROJECT_SOURCE_DIR}/cmake/check-stripped.cmake)
endif()
