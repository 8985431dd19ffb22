# Turns the committed JPEG fixtures and their manifest into a C++ source: the Windows test
# programs run under wine and carry their data with them.
file(GLOB files ${DIR}/*.jpg)
list(SORT files)
set(body "")
set(table "")
set(i 0)
foreach(f ${files})
  get_filename_component(name ${f} NAME_WE)
  file(READ ${f} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
  string(APPEND body "static const unsigned char fixture${i}[] = {${hex}};\n")
  string(APPEND table "  {\"${name}\", fixture${i}, sizeof(fixture${i})},\n")
  math(EXPR i "${i} + 1")
endforeach()
file(READ ${DIR}/expected.txt manifest)
file(WRITE ${OUT} "// Generated from ${DIR}.\n#include \"tinct/codecs/jpeg_fixtures.h\"\n${body}\n"
  "const JpegFixture kJpegFixtures[] = {\n${table}};\n"
  "const int kJpegFixtureCount = ${i};\n"
  "const char kJpegFixtureManifest[] = R\"manifest(${manifest})manifest\";\n")
