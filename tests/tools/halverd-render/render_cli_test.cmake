# Runs halverd-render the ways a user would and checks the results and the errors.
function(run expect_ok)
  execute_process(COMMAND ${RENDER} ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(expect_ok AND NOT rc EQUAL 0)
    message(FATAL_ERROR "halverd-render ${ARGN} failed (${rc}):\n${out}\n${err}")
  elseif(NOT expect_ok AND rc EQUAL 0)
    message(FATAL_ERROR "halverd-render ${ARGN} should have failed:\n${out}")
  endif()
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

function(expect_match text regex)
  if(NOT text MATCHES "${regex}")
    message(FATAL_ERROR "expected '${regex}' in:\n${text}")
  endif()
endfunction()

# The embedded default through the default preset.
run(TRUE --seconds 1 ${WORK}/default.wav)
expect_match("${out}" "preset +Default")
expect_match("${out}" "left +peak -?[0-9.]+ dBFS, RMS -?[0-9.]+ dBFS, 0 non-finite")
expect_match("${out}" "length +1.000 s \\(48000 frames\\)")

# A file in, with a preset and settings in the parameters' own units.
run(TRUE --preset "Concrete Tunnel" --set "Pan=45" --set "Room Algorithm=Cave" --set "Reverb Enable=no"
    --block 100 ${WORK}/default.wav ${WORK}/placed.wav)
expect_match("${out}" "preset +Concrete Tunnel")
expect_match("${out}" "sample rate +48000 Hz, block 100 frames")
run(TRUE --preset 13 --rate 44100 --seconds 0.5 ${WORK}/goa.wav)
expect_match("${out}" "Vocals Goa Gate")

run(TRUE --list)
expect_match("${out}" "Room Algorithm +default Heaven +range Dark .. Cave")
expect_match("${out}" "13  Vocals Goa Gate")

# Clear errors and a non-zero exit.
run(FALSE --set "Bogus=1" ${WORK}/x.wav)
expect_match("${err}" "no parameter named 'Bogus'")
run(FALSE --set "Pan=145" ${WORK}/x.wav)
expect_match("${err}" "\"Pan\" takes values from -90.00 to 90.00")
run(FALSE --set "Room Algorithm=Hall" ${WORK}/x.wav)
expect_match("${err}" "\"Dark\" \"Concrete\" \"Wood\" \"Heaven\" \"Cave\"")
run(FALSE --preset "No Such Preset" ${WORK}/x.wav)
expect_match("${err}" "no preset named")
run(FALSE ${WORK}/missing-input.wav ${WORK}/x.wav)
expect_match("${err}" "cannot read")
run(FALSE ${WORK}/no-such-dir/x.wav)
expect_match("${err}" "cannot write")
run(FALSE --rate abc ${WORK}/x.wav)
