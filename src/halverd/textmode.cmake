# The text-mode console: its grid and markup, character art and renderer. It uses only
# the header-defined pixel and rectangle types of vexel/graphics.
halverd_library(halverd_textmode SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/textmode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/textmode_markup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/textmode_art.cpp
  ${CMAKE_CURRENT_LIST_DIR}/textmode_font.cpp
  ${CMAKE_CURRENT_LIST_DIR}/textmode_render.cpp
  ${CMAKE_CURRENT_LIST_DIR}/textmode_composite.cpp
  DEPS vexel_core ZLIB::ZLIB)
# The generated font and noise tables live with their generators.
target_include_directories(halverd_textmode PRIVATE ${PROJECT_SOURCE_DIR}/assets/console)
