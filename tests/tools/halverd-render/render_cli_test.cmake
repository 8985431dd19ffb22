# Runs halverd-render the ways a user would, the README's commands among them, and
# checks the files it leaves and what it says.
set(TOOL ${RENDER})
include(${CMAKE_CURRENT_LIST_DIR}/../cli_testkit.cmake)

function(probe)  # sets `info` to what audio-probe says of the file
  execute_process(COMMAND ${PROBE} ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "audio-probe ${ARGN} failed:\n${text}${err}")
  endif()
  set(info "${text}" PARENT_SCOPE)
endfunction()

function(frames_of file)  # sets `frames`
  probe(info ${file})
  string(REGEX MATCH "frames=([0-9]+)" m "${info}")
  set(frames ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

function(expect_absent file)
  if(EXISTS ${file})
    message(FATAL_ERROR "${file} should not exist")
  endif()
  file(GLOB leftovers ${WORK}/.halverd-render-*)
  if(leftovers)
    message(FATAL_ERROR "a temporary file was left behind: ${leftovers}")
  endif()
endfunction()

# --help and --version answer and exit 0.
run(TRUE --help)
expect_match("${out}" "usage: halverd-render")
expect_match("${out}" "--tempo BPM +the host's tempo.*\\(default 120\\)")
run(TRUE --version)
expect_match("${out}" "^halverd-render 2\\.8\\.0\n$")  # the plug-in's own version

# The plug-in library is found beside the program's real file, also through a symlink.
file(MAKE_DIRECTORY ${WORK}/elsewhere)
file(CREATE_LINK ${RENDER} ${WORK}/elsewhere/halverd-render SYMBOLIC)
execute_process(COMMAND ${WORK}/elsewhere/halverd-render --seconds 0.1 linked.wav WORKING_DIRECTORY ${WORK}/elsewhere
                RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the renderer run through a symlink did not find its library:\n${err}")
endif()

# The README's commands.
run(TRUE out.wav)  # the embedded test signal
expect_match("${out}" "preset +Default")
expect_match("${out}" "left +peak -?[0-9.]+ dBFS, RMS -?[0-9.]+ dBFS, 0 non-finite")
file(COPY_FILE ${WORK}/out.wav ${WORK}/drums.wav)
file(COPY_FILE ${WORK}/out.wav ${WORK}/vocal.flac)  # libsndfile reads by content, not by name
run(TRUE --preset "Concrete Tunnel" drums.wav out.flac)
expect_match("${out}" "preset +Concrete Tunnel")
probe(info ${WORK}/out.flac)
expect_match("${info}" "container=FLAC .*encoding=Signed 24 bit PCM")
run(TRUE --set "Pan=45" --set "Room Algorithm=Cave" --set "Far=-12" vocal.flac out-16.wav --bits 16)
probe(info ${WORK}/out-16.wav)
expect_match("${info}" "container=WAV .*encoding=Signed 16 bit PCM")
run(TRUE --force --preset "concrete tunnel" --set "room algorithm=cave" drums.wav out.flac)
run(TRUE --tempo 90 --preset "Random Pan" drums.wav moving.oga)
expect_match("${out}" "tempo +90 BPM, playing from 0")
probe(info ${WORK}/moving.oga)
expect_match("${info}" "container=OGG .*encoding=Vorbis")
run(TRUE --list)
# The Default preset's values, and each parameter's own default where it differs.
expect_match("${out}" "\n   #  name +in preset Default +takes\n")
expect_match("${out}" "23  Room Algorithm +Heaven +one of Dark, Concrete, Wood, Heaven, Cave")
expect_match("${out}" "14  Output Level +-?0.0 +number in dB from -inf to 18.0")
expect_match("${out}" "32  Delay Sync +Free \\(own default 3/4\\) +one of Free, ")
expect_match("${out}" "13  Vocals Goa Gate")
run(TRUE --list --preset "Vocals Goa Gate")
expect_match("${out}" "   #  name +in preset Vocals Goa Gate +takes\n")
expect_match("${out}" "1  Stereo Width +83.33 ")
if(out MATCHES "own default|Presets")
  message(FATAL_ERROR "a preset's list shows its values only:\n${out}")
endif()
run(TRUE --list --preset 13)  # presets by number too
expect_match("${out}" "in preset Vocals Goa Gate")

# A single name that is an existing file is not overwritten with the test signal.
file(SIZE ${WORK}/drums.wav size_before)
run(FALSE drums.wav)
expect_match("${err}" "'drums.wav' exists.*name an output too.*--force")
file(SIZE ${WORK}/drums.wav size_after)
if(NOT size_before EQUAL size_after)
  message(FATAL_ERROR "drums.wav was changed")
endif()
run(FALSE drums.wav out.wav)  # an existing output needs --force
expect_match("${err}" "'out.wav' exists; add --force")

# A failed render leaves no file, not even an empty one; "-" is not a file name. An input
# that is no audio says so, and the decoders' own chatter stays off the terminal.
execute_process(COMMAND ${PROBE} mpeg-like ${WORK}/mpeg-like.wav RESULT_VARIABLE rc)
file(WRITE ${WORK}/text.wav "RIFF? no, just words\n")
foreach(case "missing-input.wav|No such file or directory" "mpeg-like.wav|it is not a recognised audio file"
             "text.wav|it is not a recognised audio file" "elsewhere|it is a directory")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 input)
  list(GET case 1 reason)
  run(FALSE ${input} x.wav)
  if(NOT err STREQUAL "halverd-render: cannot read '${input}': ${reason}\n")
    message(FATAL_ERROR "for ${input}, expected only that it cannot be read (${reason}), not:\n${err}")
  endif()
  expect_absent(${WORK}/x.wav)
endforeach()
run(FALSE --set "Bogus=1" x.wav)
expect_absent(${WORK}/x.wav)
execute_process(COMMAND ${RENDER} --seconds 0.5 --tail 0 -
                COMMAND ${RENDER} --tail 0 - piped.wav
                WORKING_DIRECTORY ${WORK} RESULTS_VARIABLE rcs OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rcs STREQUAL "0;0")
  message(FATAL_ERROR "standard output to standard input failed (${rcs}):\n${err}")
endif()
expect_match("${err}" "output +standard output")
expect_match("${out}" "input +standard input")
expect_absent(${WORK}/-)
frames_of(${WORK}/piped.wav)
if(NOT frames EQUAL 24000)
  message(FATAL_ERROR "the piped render has ${frames} frames, not 24000")
endif()

# Latency: compensated, the default preset's output lines up with its input to the sample,
# from the first frame on (within float rounding).
run(TRUE --tail 0 --seconds 1 dry.wav)
run(TRUE --tail 0 dry.wav aligned.wav)
expect_match("${out}" "latency +3 frames, compensated")
probe(diff ${WORK}/dry.wav ${WORK}/aligned.wav)
expect_match("${info}" "maxdiff=(0|[0-9.]+e-0[7-9])\n")
run(TRUE --tail 0 --no-latency-compensation dry.wav delayed.wav)
probe(diff ${WORK}/dry.wav ${WORK}/delayed.wav)
expect_match("${info}" "maxdiff=0\\.[0-9]")

# Tails: a reverb keeps sounding past the input, then stops; --tail sets it exactly.
run(TRUE --preset "Concrete Tunnel" dry.wav room.wav)
frames_of(${WORK}/room.wav)
if(frames LESS_EQUAL 72000 OR frames GREATER 2928000)  # 1 s + 60 s at 48 kHz
  message(FATAL_ERROR "the reverb's tail should outlast 0.5 s and stop within 60 s: ${frames} frames")
endif()
run(TRUE --preset "Concrete Tunnel" --tail 0.25 dry.wav room-short.wav)
frames_of(${WORK}/room-short.wav)
if(NOT frames EQUAL 60000)
  message(FATAL_ERROR "--tail 0.25 gives ${frames} frames, not 60000")
endif()

# Names ignore case; near misses get suggestions; choice values are texts, not numbers.
run(TRUE --preset "once at the chalet" --set "reverb enable=On" --set "lfo tempo=1/4" --seconds 0.2 ci.wav)
expect_match("${out}" "preset +Once At The Chalet")
run(FALSE --set "Roomsize=50" x.wav)
expect_match("${err}" "no parameter named 'Roomsize'; did you mean 'Room Size'\\?")
run(FALSE --preset "concret" x.wav)
expect_match("${err}" "did you mean 'Concrete Tunnel'\\?")
run(FALSE --set "Room Algorithm=cav" x.wav)
expect_match("${err}" "did you mean 'Cave'\\?")
run(FALSE --set "LFO Tempo=1" x.wav)
expect_match("${err}" "'1' is not a value of \"LFO Tempo\"")
run(FALSE --set "Pan=145" x.wav)
expect_match("${err}" "\"Pan\" takes values from -90.00 to 90.00")

# Warnings: a peak above full scale in every format (clipped in an integer one), and a late
# mix with no late reverb; a render within full scale warns of nothing.
# (A "." stands for the ";" of the warning, which a CMake list would split at.)
foreach(case "loud.wav|24| and was clipped in 24-bit PCM" "loud-16.flac|16| and was clipped in 16-bit PCM"
             "loud-float.wav|-|, above full scale. 32-bit float keeps it"
             "loud.aiff|float|, above full scale. 32-bit float \\(AIFF-C\\) keeps it"
             "loud.ogg|-|, above full scale. Ogg Vorbis keeps it" "loud.oga|-|, above full scale. Ogg Vorbis keeps it")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 output)
  list(GET case 1 bits)
  list(GET case 2 says)
  if(bits STREQUAL "-")
    set(bits "")
  else()
    set(bits --bits ${bits})
  endif()
  run(TRUE --set "Output Level=18" ${bits} --seconds 0.3 ${output})
  expect_match("${err}" "warning: the output peaks at \\+1[0-9]\\.[0-9] dBFS${says}")
endforeach()
run(TRUE --seconds 0.3 --tail 0 within-full-scale.ogg)
if(err MATCHES "warning")
  message(FATAL_ERROR "a render within full scale warned:\n${err}")
endif()
run(TRUE --rate 32000 --preset "Concrete Tunnel" --seconds 0.3 --tail 0 low.wav)
expect_match("${err}" "warning: at 32000 Hz the plug-in has no late reverb")

# Clear errors and a non-zero exit.
run(FALSE --rate abc x.wav)
expect_match("${err}" "--rate takes a number")
run(FALSE --rate 500000 x.wav)
expect_match("${err}" "--rate takes a number from 8000 to 384000")
run(FALSE --bits 12 x.wav)
expect_match("${err}" "--bits takes 16, 24, 32 or float")
run(FALSE --bits float x.flac)
expect_match("${err}" "not available in FLAC")
run(FALSE x.mp3)
expect_match("${err}" "extension names its format")
run(FALSE --bogus x.wav)
expect_match("${err}" "unknown option --bogus")
run(FALSE no-such-dir/x.wav)
expect_match("${err}" "cannot write")

# The usual extensions of each format written name it.
foreach(case "out.oga|OGG .*encoding=Vorbis" "out.wave|WAV .*encoding=32 bit float" "out.aif|AIFF .*encoding=Signed 24 bit PCM"
             "out.OGG|OGG .*encoding=Vorbis")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 output)
  list(GET case 1 container)
  run(TRUE --seconds 0.2 --tail 0 ${output})
  probe(info ${WORK}/${output})
  expect_match("${info}" "container=${container}")
endforeach()

# Presets by number name their range when the number is out of it; a library that will not
# load says why, in the loader's words.
run(FALSE --preset 99 x.wav)
expect_match("${err}" "there is no preset 99: presets are numbered 0 to 13")
run(FALSE --plugin ${WORK}/no-such-library.so x.wav)
expect_match("${err}" "cannot load the plug-in library '.*no-such-library.so': .*No such file or directory")
run(FALSE --plugin ${WORK}/drums.wav x.wav)
expect_match("${err}" "cannot load the plug-in library '.*drums.wav': .+")
expect_absent(${WORK}/x.wav)

# An infinite end of a range selects that end: -inf dB is silence from the first sample.
run(TRUE --set "Output Level=-inf" --seconds 0.5 --tail 0 silent.wav)
expect_match("${out}" "left +peak -inf dBFS, RMS -inf dBFS")
expect_match("${out}" "right +peak -inf dBFS, RMS -inf dBFS")
run(FALSE --set "Output Level=inf" x.wav)
expect_match("${err}" "\"Output Level\" takes values from -inf to 18.0 dB")

# The host's tempo: a 4/4 LFO makes one cycle a beat, so the level of a steady tone swells
# and fades once every 60/BPM seconds.
execute_process(COMMAND ${PROBE} tone ${WORK}/tone.wav 4 RESULT_VARIABLE rc)
foreach(case "90|667" "120|500" "default|500")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 bpm)
  list(GET case 1 expected_ms)
  set(tempo --tempo ${bpm})
  if(bpm STREQUAL "default")
    set(tempo "")
  endif()
  run(TRUE --force ${tempo} --tail 0 --set "LFO Tempo=4/4" --set "LFO > Gain=100" tone.wav swell.wav)
  probe(period ${WORK}/swell.wav)
  string(REGEX MATCH "period_ms=([0-9]+)" m "${info}")
  math(EXPR off "${CMAKE_MATCH_1} - ${expected_ms}")
  if(off GREATER 3 OR off LESS -3)
    message(FATAL_ERROR "at ${bpm} BPM the 4/4 LFO's period is ${CMAKE_MATCH_1} ms, not ${expected_ms} ms")
  endif()
endforeach()
run(FALSE --tempo 5 x.wav)
expect_match("${err}" "--tempo takes a number from 10 to 999")

# Interrupted, a render removes its temporary file and ends with the signal's status.
file(MAKE_DIRECTORY ${WORK}/interrupted)
foreach(case "INT|130" "TERM|143" "HUP|129")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 signal)
  list(GET case 1 status)
  execute_process(COMMAND ${INTERRUPT} ${RENDER} ${WORK}/interrupted ${signal} OUTPUT_VARIABLE said ERROR_QUIET)
  if(NOT said STREQUAL "status ${status}\n")
    message(FATAL_ERROR "SIG${signal}: expected status ${status}, got: ${said}")
  endif()
  file(GLOB left ${WORK}/interrupted/* ${WORK}/interrupted/.*)
  if(left)
    message(FATAL_ERROR "SIG${signal} left files behind: ${left}")
  endif()
endforeach()
