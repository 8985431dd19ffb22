# Compile and link options shared by every target of the project.
add_library(halverd_flags INTERFACE)
target_compile_options(halverd_flags INTERFACE
  -ffp-contract=off -fno-fast-math -Wall -Wextra -msse2)
target_include_directories(halverd_flags INTERFACE ${PROJECT_SOURCE_DIR}/src)
# Every configuration builds without a warning, so CI stops at a new one. Third-party code
# compiled here (stb, googletest, the reference decoders) is built with -w, since its
# warnings are not ours to mend; the Windows build's lz4 sources take none of these flags.
if(HALVERD_WERROR)
  target_compile_options(halverd_flags INTERFACE -Werror)
endif()
# -O3 over CMake's -O2 for the shipped configuration: the same output bits, measurably faster.
target_compile_options(halverd_flags INTERFACE $<$<CONFIG:RelWithDebInfo,Release>:-O3>)

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "" FORCE)
endif()

if(WIN32)
  # Everything static: the DLL and the test programs import system DLLs only.
  target_link_options(halverd_flags INTERFACE -static -static-libgcc -static-libstdc++)
  target_compile_definitions(halverd_flags INTERFACE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
  # GCC on Win64 keeps the stack only 16-byte aligned, yet spills 256-bit registers of the
  # AVX2 paths with aligned moves; the assembler makes every such move an unaligned one.
  target_compile_options(halverd_flags INTERFACE -Wa,-muse-unaligned-vector-move)
else()
  target_compile_options(halverd_flags INTERFACE -fPIC)
  find_package(Threads REQUIRED)
  target_link_libraries(halverd_flags INTERFACE Threads::Threads)
endif()

if(HALVERD_SANITIZE STREQUAL "address")
  target_compile_options(halverd_flags INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(halverd_flags INTERFACE -fsanitize=address,undefined)
elseif(HALVERD_SANITIZE STREQUAL "thread")
  target_compile_options(halverd_flags INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(halverd_flags INTERFACE -fsanitize=thread)
elseif(NOT HALVERD_SANITIZE STREQUAL "")
  message(FATAL_ERROR "HALVERD_SANITIZE must be empty, address or thread")
endif()

# Library code never throws: nothing may unwind into the host.
add_library(halverd_noexcept INTERFACE)
target_compile_options(halverd_noexcept INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions>)

# The fuzz build instruments the libraries for coverage too, not only the harnesses,
# so that libFuzzer sees the code it is exercising.
if(HALVERD_FUZZ)
  target_compile_options(halverd_flags INTERFACE -fsanitize=fuzzer-no-link)
endif()
