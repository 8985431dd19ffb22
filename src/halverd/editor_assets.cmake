# The editor's pictures and interface font, built into the plug-in as constant byte arrays
# by one generated source (no code runs to set them up when the library loads).
set(editor_assets ${PROJECT_SOURCE_DIR}/assets/editor)
set(editor_assets_source ${CMAKE_CURRENT_BINARY_DIR}/editor_assets_data.cpp)
set(editor_asset_entries
  kEditorBaseColor=${editor_assets}/basecolor.sqz
  kEditorEmissive=${editor_assets}/emissive.qoix
  kEditorMaterial=${editor_assets}/material.qoix
  kEditorDepth=${editor_assets}/depth.qoix
  kEditorSkybox=${editor_assets}/skybox.jpg
  kEditorLogo=${editor_assets}/logo.qoix
  kEditorWaveMenu=${editor_assets}/wavemenu.qoix
  kEditorInterfaceFont=${PROJECT_SOURCE_DIR}/assets/fonts/dejavu-sans-interface.ttf)
set(editor_asset_files ${editor_asset_entries})
list(TRANSFORM editor_asset_files REPLACE "^[^=]*=" "")
list(JOIN editor_asset_entries "|" editor_asset_entry_text)
add_custom_command(OUTPUT ${editor_assets_source}
  COMMAND ${CMAKE_COMMAND} -DOUT=${editor_assets_source} "-DENTRIES=${editor_asset_entry_text}"
          -P ${PROJECT_SOURCE_DIR}/cmake/embed-files.cmake
  DEPENDS ${editor_asset_files} ${PROJECT_SOURCE_DIR}/cmake/embed-files.cmake VERBATIM)
halverd_library(halverd_editor_assets SOURCES ${editor_assets_source} DEPS vexel_pbrwidgets vexel_graphics)
