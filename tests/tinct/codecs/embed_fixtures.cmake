# Turns committed files into a C++ source, so that the Windows test programs, which run
# under wine, carry their data with them.
#   DIR: the folder; PATTERN: which files; NAME: the array's name (NAME and NAMECount);
#   MANIFEST (optional): a text file of the folder, embedded as NAMEManifest.
file(GLOB files ${DIR}/${PATTERN})
list(SORT files)
set(body "")
set(table "")
set(i 0)
foreach(f ${files})
  get_filename_component(name ${f} NAME_WE)
  file(READ ${f} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
  string(APPEND body "static const unsigned char file${i}[] = {${hex}};\n")
  string(APPEND table "  {\"${name}\", file${i}, sizeof(file${i})},\n")
  math(EXPR i "${i} + 1")
endforeach()
set(text "// Generated from ${DIR}.\n#include \"tinct/codecs/jpeg_fixtures.h\"\n${body}\n"
         "const JpegFixture ${NAME}[] = {\n${table}};\n"
         "const int ${NAME}Count = ${i};\n")
if(MANIFEST)
  file(READ ${DIR}/${MANIFEST} manifest)
  string(APPEND text "const char ${NAME}Manifest[] = R\"manifest(${manifest})manifest\";\n")
endif()
file(WRITE ${OUT} "${text}")
