#pragma once
// Committed JPEG files compiled into the test programs (see embed_fixtures.cmake).
#include <cstddef>

struct JpegFixture {
  const char* name;
  const unsigned char* data;
  size_t size;
};

// tests/tinct/fixtures/jpeg, with lines "name width height components hash" in the
// manifest, the hash being FNV-1a of the decode.
extern const JpegFixture kJpegFixtures[];
extern const int kJpegFixturesCount;
extern const char kJpegFixturesManifest[];

// fuzz/jpeg/corpus: the fuzzer's seeds and every input that ever made it fail.
extern const JpegFixture kJpegFuzzInputs[];
extern const int kJpegFuzzInputsCount;
