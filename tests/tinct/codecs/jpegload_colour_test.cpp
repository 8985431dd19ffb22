// The AVX2 colour conversions give the SSE2 ones' bytes for any samples.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "tinct/codecs/jpegload_state.h"
#include "vexel/core/cpu.h"

namespace {

using tinct::codecs::JpegDecodeState;

TEST(JpegColour, Avx2FormsEqualTheSse2Ones) {
  if (vexel::cpu::supportedSimdLevel() != vexel::cpu::SimdLevel::Avx2)
    GTEST_SKIP() << "no AVX2 here";
  // An odd MCU count leaves the 4:4:4 form a last MCU of its own; random samples meet every
  // Y, Cb and Cr value many times over.
  constexpr int32_t kMcus = 1025;
  const struct {
    const char* name;
    bool expanded, rgb;
  } cases[] = {{"4:4:4 YCbCr", false, false}, {"4:4:4 RGB", false, true},
               {"4:2:0 YCbCr", true, false},  {"4:2:0 RGB", true, true}};
  std::mt19937 rng(7);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t blocks = c.expanded ? 12 : 3, pixels = c.expanded ? 16 : 8;
    std::vector<uint8_t> samples(size_t(kMcus) * blocks * 64);
    for (uint8_t& s : samples) s = uint8_t(rng());
    auto state = std::make_unique<JpegDecodeState>();
    state->sampleBuffer = samples.data();
    state->maxMcusAcross = kMcus;
    state->rgbCoded = c.rgb;
    for (int32_t r = 0; r < (c.expanded ? 16 : 8); ++r) {
      std::vector<uint8_t> rows[2];
      for (int32_t pass = 0; pass < 2; ++pass) {
        state->avx2 = pass == 1;
        rows[pass].assign(size_t(kMcus) * pixels * 4, 0);
        if (c.expanded) {
          state->convertExpanded(rows[pass].data(), r);
        } else {
          state->convertH1V1(rows[pass].data(), r);
        }
      }
      size_t first = 0;
      while (first < rows[0].size() && rows[0][first] == rows[1][first]) ++first;
      ASSERT_EQ(first, rows[0].size()) << "row " << r << ": pixel " << first / 4 << " differs";
    }
  }
}

}  // namespace
