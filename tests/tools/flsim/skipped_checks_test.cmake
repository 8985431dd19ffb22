# flsim names every check it cannot run, with the reason, and counts it apart: where no
# window can be opened (wine without a display) the editor check is skipped, and the
# checks and skips together are those of a run that has a window.
function(validate)  # ARGN: the command that runs flsim; sets `out`, `checks`, `failed`, `skipped`
  execute_process(COMMAND ${ARGN} ${FLSIM} ${PLUGIN} badinput RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "flsim failed (${rc}):\n${text}\n${err}")
  endif()
  if(NOT text MATCHES "\n([0-9]+) checks, ([0-9]+) failed, ([0-9]+) skipped\n$")
    message(FATAL_ERROR "no summary with the skipped checks:\n${text}")
  endif()
  set(out "${text}" PARENT_SCOPE)
  set(checks ${CMAKE_MATCH_1} PARENT_SCOPE)
  set(failed ${CMAKE_MATCH_2} PARENT_SCOPE)
  set(skipped ${CMAKE_MATCH_3} PARENT_SCOPE)
endfunction()

set(editor_check "badinput: opening twice and closing leaves no window")
if(NOT WINEPREFIX)
  # Natively the editor's window is headless: nothing is skipped.
  validate()
  if(NOT skipped EQUAL 0 OR NOT out MATCHES "ok   ${editor_check}\n")
    message(FATAL_ERROR "natively every check runs:\n${out}")
  endif()
  return()
endif()

set(wine WINEPREFIX=${WINEPREFIX} WINEDEBUG=-all wine)
validate(${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY ${wine})
if(NOT skipped EQUAL 1 OR NOT out MATCHES "skip ${editor_check} \\(skipped: [^)]*no display\\)\n")
  message(FATAL_ERROR "without a display the editor check is named as skipped, with its reason:\n${out}")
endif()
set(without_display ${checks})

# On a virtual display, and on a desktop of its own: wine draws a desktop through the
# display of the program that first needed it, which may have had none. The name is new
# each run, since a second program on a desktop already drawn would be handed to it.
string(RANDOM LENGTH 12 desktop)
validate(${DISPLAY_WRAPPER} ${CMAKE_COMMAND} -E env ${wine} explorer /desktop=flsim-${desktop},900x700)
if(NOT skipped EQUAL 0 OR NOT out MATCHES "ok   ${editor_check}\n")
  message(FATAL_ERROR "on a display every check runs:\n${out}")
endif()
math(EXPR expected "${without_display} + 1")
if(NOT checks EQUAL expected)
  message(FATAL_ERROR "${without_display} checks and 1 skipped without a display, ${checks} with one")
endif()
