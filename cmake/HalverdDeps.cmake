# Third-party libraries, all from Debian packages (see scripts/install-deps).
# Windows links zlib in: the plug-in DLL may import system DLLs only.
if(WIN32)
  set(ZLIB_USE_STATIC_LIBS ON)
endif()
find_package(ZLIB REQUIRED)

if(WIN32)
  if(NOT HALVERD_LZ4_SOURCE_DIR OR NOT EXISTS ${HALVERD_LZ4_SOURCE_DIR}/lib/lz4.c)
    message(FATAL_ERROR "HALVERD_LZ4_SOURCE_DIR must point at the lz4 source tree")
  endif()
  add_library(halverd_lz4 STATIC ${HALVERD_LZ4_SOURCE_DIR}/lib/lz4.c)
  target_include_directories(halverd_lz4 SYSTEM PUBLIC ${HALVERD_LZ4_SOURCE_DIR}/lib)
  add_library(LZ4::lz4 ALIAS halverd_lz4)
else()
  find_path(LZ4_INCLUDE_DIR lz4.h REQUIRED)
  find_library(LZ4_LIBRARY lz4 REQUIRED)
  add_library(LZ4::lz4 UNKNOWN IMPORTED)
  set_target_properties(LZ4::lz4 PROPERTIES
    IMPORTED_LOCATION ${LZ4_LIBRARY} INTERFACE_INCLUDE_DIRECTORIES ${LZ4_INCLUDE_DIR})
endif()

# stb headers only; the implementation is compiled in one translation unit of ours.
set(HALVERD_STB_INCLUDE_DIR /usr/include/stb)
if(NOT EXISTS ${HALVERD_STB_INCLUDE_DIR}/stb_image.h)
  message(FATAL_ERROR "libstb-dev is missing (${HALVERD_STB_INCLUDE_DIR}/stb_image.h)")
endif()

if(NOT HALVERD_FUZZ)
  # googletest from Debian's sources, built with this configuration's compiler and flags.
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  foreach(t gtest gtest_main gmock)
    target_link_libraries(${t} PRIVATE halverd_flags)
    # Third-party code: its warnings (GCC 12's -Wrestrict inside std::string) are not ours.
    target_compile_options(${t} PRIVATE -w)
  endforeach()
endif()
