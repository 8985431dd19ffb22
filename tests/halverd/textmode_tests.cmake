# The text-mode console. The arts and the golden pictures are embedded, so that the
# Windows build's test program needs no files under wine.
set(console_assets ${PROJECT_SOURCE_DIR}/assets/console)
set(console_golden ${CMAKE_CURRENT_LIST_DIR}/golden/console)
set(console_files ${CMAKE_CURRENT_BINARY_DIR}/textmode_files.cpp)
set(console_entries "kBootArt=${console_assets}/boot.xp|kMenuHeaderArt=${console_assets}/menu_header.xp")
set(console_inputs ${console_assets}/boot.xp ${console_assets}/menu_header.xp)
foreach(golden boot0 boot1 boot2 boot3 boot4 boot5 menu_header glyphs)
  string(APPEND console_entries "|kGolden_${golden}=${console_golden}/${golden}.png")
  list(APPEND console_inputs ${console_golden}/${golden}.png)
endforeach()
add_custom_command(OUTPUT ${console_files}
  COMMAND ${CMAKE_COMMAND} -DOUT=${console_files} -DENTRIES=${console_entries}
          -P ${PROJECT_SOURCE_DIR}/cmake/embed-files.cmake
  DEPENDS ${console_inputs} ${PROJECT_SOURCE_DIR}/cmake/embed-files.cmake VERBATIM)

halverd_test(halverd_textmode_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/textmode_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/textmode_art_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/textmode_render_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/textmode_golden_test.cpp
    ${console_files}
  DEPS halverd_textmode tinct ZLIB::ZLIB)
target_compile_definitions(halverd_textmode_test PRIVATE HALVERD_CONSOLE_GOLDEN_DIR="${console_golden}")
