# The editor's built-in pictures; the lit background is written for review.
halverd_test(halverd_editor_assets_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/editor_assets_test.cpp
  DEPS halverd_editor_assets vexel_pbrwidgets vexel_gui tinct
  LABELS concurrency)  # the lit frames run on the editor's workers
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/review)
target_compile_definitions(halverd_editor_assets_test PRIVATE HALVERD_REVIEW_DIR="${CMAKE_CURRENT_BINARY_DIR}/review")
