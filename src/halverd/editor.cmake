# The plug-in's editor: every control on the lit background, the displays and the console,
# and the client's creation of it.
halverd_library(halverd_gui SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/gui.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gui_layout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main_graphics.cpp
  DEPS halverd_displays halverd_editor_assets tolvar_os tolvar_gui vexel_pbrwidgets vexel_flatwidgets vexel_gui)
