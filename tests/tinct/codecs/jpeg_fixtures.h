#pragma once
// The committed JPEG fixtures, compiled into the test program (see embed_fixtures.cmake).
#include <cstddef>

struct JpegFixture {
  const char* name;
  const unsigned char* data;
  size_t size;
};

extern const JpegFixture kJpegFixtures[];
extern const int kJpegFixtureCount;
// Lines "name width height components hash", the hash being FNV-1a of the decode.
extern const char kJpegFixtureManifest[];
