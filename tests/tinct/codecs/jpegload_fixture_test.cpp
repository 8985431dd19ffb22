// The committed fixtures decode to the pixels recorded when they were made, and the
// fuzzer's committed inputs replay through its harness without fault.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <sstream>
#include <string>

#include "tinct/codecs/jpeg_fixtures.h"
#include "tinct/codecs/jpeg_memory.h"

// Each manifest line names a fixture and records its size, component count and pixel hash; the
// first test decodes that fixture and compares all four, and the second passes every fuzzer input
// to the harness entry point declared here, which must return 0.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

TEST(JpegFixtures, DecodeAsRecorded) {
  std::istringstream manifest(kJpegFixturesManifest);
  std::string line;
  int checked = 0;
  while (std::getline(manifest, line)) {
    if (line.empty() || line[0] == '#') continue;
    char name[128];
    int width, height, components;
    uint64_t hash;
    // The width 127 leaves room for the terminator in name[128], and asking for exactly five
    // conversions rejects a damaged line before unset variables are used.
    ASSERT_EQ(sscanf(line.c_str(), "%127s %d %d %d %" SCNx64, name, &width, &height, &components,
                     &hash),
              5);
    SCOPED_TRACE(name);
    const JpegFixture* fixture = nullptr;
    for (int i = 0; i < kJpegFixturesCount; ++i)
      if (std::string(kJpegFixtures[i].name) == name) fixture = &kJpegFixtures[i];
    ASSERT_NE(fixture, nullptr);
    const jpegtest::Decoded d = jpegtest::decodeMemory(fixture->data, fixture->size);
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_FALSE(d.truncated);
    EXPECT_EQ(d.width, width);
    EXPECT_EQ(d.height, height);
    EXPECT_EQ(d.components, components);
    EXPECT_EQ(jpegtest::fnv1a(d.pixels), hash);
    ++checked;
  }
  // A fixture without a manifest line leaves the count short, so adding one to the array alone
  // fails here.
  EXPECT_EQ(checked, kJpegFixturesCount);
}

TEST(JpegFuzzInputs, ReplayWithoutFault) {
  ASSERT_GT(kJpegFuzzInputsCount, 0);
  for (int i = 0; i < kJpegFuzzInputsCount; ++i) {
    SCOPED_TRACE(kJpegFuzzInputs[i].name);
    EXPECT_EQ(LLVMFuzzerTestOneInput(kJpegFuzzInputs[i].data, kJpegFuzzInputs[i].size), 0);
  }
}

}  // namespace
