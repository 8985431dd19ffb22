// The AVX2 transforms and colour conversions give the SSE2 forms' bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "tinct/codecs/jpegload_state.h"
#include "vexel/core/cpu.h"

namespace {

using tinct::codecs::JpegDecodeState;

// Without AVX2 the comparisons would have no second form to run, so the tests skip themselves.
bool haveAvx2() { return vexel::cpu::supportedSimdLevel() == vexel::cpu::SimdLevel::Avx2; }

// Coefficients at the first `count` zig-zag positions; wide ones drive the first pass
// into saturation.
void randomBlock(std::mt19937& rng, int count, int range, int16_t* block) {
  for (int i = 0; i < 64; ++i) block[i] = 0;
  // Values lie between -range and range: for 300, the remainder modulo 601 is 0 to 600, less 300.
  // The widest range used, 32767, still fits int16_t. Positions from count on stay zero, so count
  // is a true upper bound to pass as the block's extent.
  for (int i = 0; i < count; ++i)
    block[tinct::codecs::kJpegZigzag[i]] = int16_t(int(rng() % uint32_t(2 * range + 1)) - range);
}

// Transforms the same blocks with the AVX2 flag off and on and demands identical bytes, since the
// two forms must be interchangeable.
TEST(JpegAvx2, PairTransformsEqualTheSingleOnes) {
  if (!haveAvx2()) GTEST_SKIP() << "no AVX2 here";
  std::mt19937 rng(5);
  // Every pairing of DC-only, 4 x 4 and full blocks, in both orders.
  const int32_t extents[] = {1, 3, 10, 11, 40, 64};
  for (int32_t z0 : extents) {
    for (int32_t z1 : extents) {
      for (int range : {300, 32767}) {
        for (int trial = 0; trial < 20; ++trial) {
          int16_t blocks[3 * 64];
          // Three blocks, so that the odd last one has no partner and the pairing form must handle
          // it alone.
          const int32_t maxZag[3] = {z0, z1, z0};
          for (int b = 0; b < 3; ++b) randomBlock(rng, maxZag[b], range, blocks + 64 * b);
          uint8_t single[3 * 64], paired[3 * 64];
          tinct::codecs::jpegIdctBlocks(blocks, single, maxZag, 3, false);
          tinct::codecs::jpegIdctBlocks(blocks, paired, maxZag, 3, true);
          ASSERT_EQ(0, memcmp(single, paired, sizeof single))
              << "extents " << z0 << ", " << z1 << ", range " << range;
        }
      }
    }
  }
}

TEST(JpegAvx2, UpsampledMcuEqualsTheSse2One) {
  if (!haveAvx2()) GTEST_SKIP() << "no AVX2 here";
  std::mt19937 rng(6);
  // Each pairing of DC-only, short and full chroma blocks, with and without wide values.
  const int32_t extents[] = {1, 2, 10, 64};
  for (int32_t cbZag : extents) {
    for (int32_t crZag : extents) {
      for (int range : {400, 32767}) {
        for (int trial = 0; trial < 20; ++trial) {
          // A 4:2:0 MCU has four luma blocks, one Cb and one Cr. The output holds 12 blocks
          // because each chroma block is expanded to four, the size of the luma area.
          int16_t coefficients[6 * 64];
          int32_t maxZag[6];
          for (int b = 0; b < 6; ++b) {
            maxZag[b] = b < 4 ? int32_t(1 + rng() % 64) : b == 4 ? cbZag : crZag;
            randomBlock(rng, maxZag[b], range, coefficients + 64 * b);
          }
          uint8_t samples[2][12 * 64];
          for (int pass = 0; pass < 2; ++pass) {
            // A fresh state for each pass keeps anything the first form leaves behind from
            // reaching the second. Both read the same coefficients but write to their own sample
            // buffer.
            auto state = std::make_unique<JpegDecodeState>();
            state->mcuCoefficients = coefficients;
            state->sampleBuffer = samples[pass];
            state->avx2 = pass == 1;
            memcpy(state->blockMaxZag, maxZag, sizeof maxZag);
            state->idctExpandedMcu(0);
          }
          ASSERT_EQ(0, memcmp(samples[0], samples[1], sizeof samples[0]))
              << "chroma extents " << cbZag << ", " << crZag << ", range " << range;
        }
      }
    }
  }
}

// Converts the same random samples row by row with each form. 4:4:4 MCUs have 3 blocks and 8 rows,
// expanded 4:2:0 ones 12 blocks and 16 rows.
TEST(JpegAvx2, ColourConversionsEqualTheSse2Ones) {
  if (!haveAvx2()) GTEST_SKIP() << "no AVX2 here";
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
        // Four output bytes per pixel. Both buffers start as zeros, so a byte that neither form
        // writes compares equal.
        rows[pass].assign(size_t(kMcus) * pixels * 4, 0);
        if (c.expanded) {
          state->convertExpanded(rows[pass].data(), r, 0, kMcus);
        } else {
          state->convertH1V1(rows[pass].data(), r, 0, kMcus);
        }
      }
      // Finds the first differing byte so that a failure can name its pixel: byte 4099 is in pixel
      // 1024. Reaching the end means that the rows match.
      size_t first = 0;
      while (first < rows[0].size() && rows[0][first] == rows[1][first]) ++first;
      ASSERT_EQ(first, rows[0].size()) << "row " << r << ": pixel " << first / 4 << " differs";
    }
  }
}

}  // namespace
