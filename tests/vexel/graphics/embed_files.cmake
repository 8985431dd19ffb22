# embed_files(OUT NAME FILE [NAME FILE ...]): writes OUT, a header with one byte array
# per file (NAME, NAMESize), so that test programs run under wine carry their data; a
# missing file gives a null NAME.
function(embed_files out)
  set(text "#pragma once\n// Generated from committed files.\n#include <cstddef>\n")
  while(ARGN)
    list(POP_FRONT ARGN name file)
    if(NOT EXISTS ${file})
      # A golden picture not made yet: the test reports it missing and writes one.
      string(APPEND text "inline const unsigned char* const ${name} = nullptr;\n"
                         "inline constexpr size_t ${name}Size = 0;\n")
      continue()
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
    file(READ ${file} hex HEX)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
    string(APPEND text "inline const unsigned char ${name}[] = {${hex}};\n"
                       "inline constexpr size_t ${name}Size = sizeof(${name});\n")
  endwhile()
  file(WRITE ${out}.tmp "${text}")
  file(COPY_FILE ${out}.tmp ${out} ONLY_IF_DIFFERENT)
endfunction()
