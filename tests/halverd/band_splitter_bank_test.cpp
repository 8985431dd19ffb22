/*
 * Holds the four-tree bank to bit-exact agreement, first with four separate BandSplitters given
 * the same settings, then between its SSE2 and AVX2 kernels. Both tests draw their designs, gains
 * and poles from settings and their input from noiseSample, and compare raw bits, so a zero's sign
 * or a NaN's payload counts as well.
 */
#include "halverd/band_splitter_bank.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "vexel/core/cpu.h"

namespace halverd {
namespace {

constexpr int kTrees = BandSplitterBank::kTrees;

float noiseSample(uint32_t& seed) {
  seed = seed * 1664525u + 1013904223u;
  return float(int32_t(seed)) / 2147483648.0f;
}

struct Setting {
  uint32_t seed;
  BandValues gains;
  double pole;
};

// Four trees with their own designs, gains and poles, as the tank sets them.
std::array<Setting, kTrees> settings(uint32_t room) {
  std::array<Setting, kTrees> s;
  uint32_t noise = room + 7;
  for (int t = 0; t < kTrees; ++t) {
    s[size_t(t)].seed = room * 4 + uint32_t(t);
    for (float& g : s[size_t(t)].gains) g = 0.8f * noiseSample(noise);
    // Poles are 0.1, 0.3, 0.5 and 0.7, so trees mixed up inside the bank would show in the output.
    s[size_t(t)].pole = 0.1 + 0.2 * t;
  }
  return s;
}

// Blocks of every length up to the bank's, of noise with a loud burst, a silent stretch
// and (optionally) a non-finite sample, through the bank and through four BandSplitters.
TEST(BandSplitterBank, EachTreeGivesTheBitsOfItsOwnBandSplitter) {
  for (float rate : {44100.0f, 48000.0f, 192000.0f}) {
    for (bool withInfinity : {false, true}) {
      const std::array<Setting, kTrees> s = settings(uint32_t(rate) % 5);
      BandSplitterBank bank;
      bank.reset(rate);
      BandSplitter single[kTrees];
      for (int t = 0; t < kTrees; ++t) {
        const Setting& k = s[size_t(t)];
        bank.design(t, k.seed, 0.12f);
        bank.setGains(t, k.gains);
        bank.setOutputPole(t, k.pole);
        single[t].reset(rate);
        single[t].design(k.seed, 0.12f);
        single[t].setGains(k.gains);
        single[t].setOutputPole(k.pole);
      }
      uint32_t seed = 5;
      for (int block = 0; block < 600; ++block) {
        const int n = 1 + block % BandSplitterBank::kMaxBlock;
        float data[kTrees][BandSplitterBank::kMaxBlock], expected[kTrees][BandSplitterBank::kMaxBlock];
        for (int t = 0; t < kTrees; ++t) {
          for (int j = 0; j < n; ++j) {
            // Blocks 200 to 259 are scaled by 1e30 and blocks 300 to 399 by 0; the zeros let the
            // filter histories ring down after the burst.
            const float scale = block >= 200 && block < 260 ? 1e30f : block >= 300 && block < 400 ? 0.0f : 1.0f;
            data[t][j] = scale * noiseSample(seed);
          }
          // Only tree 2 gets the infinity, so the other three show whether it leaks into
          // neighbouring trees. Sample 0 exists at every block length.
          if (withInfinity && block == 500 && t == 2) data[t][0] = std::numeric_limits<float>::infinity();
          // The single splitters must run first, since bank.process overwrites data with its
          // output.
          single[t].process(data[t], expected[t], n);
        }
        float* const io[kTrees] = {data[0], data[1], data[2], data[3]};
        bank.process(io, n);
        for (int t = 0; t < kTrees; ++t)
          for (int j = 0; j < n; ++j)
            ASSERT_EQ(std::bit_cast<uint32_t>(data[t][j]), std::bit_cast<uint32_t>(expected[t][j]))
                << rate << " tree " << t << " block " << block << " sample " << j;
      }
    }
  }
}

TEST(BandSplitterBank, KernelsGiveTheSameBits) {
  // The AVX2 kernel is called directly below, and its instructions would fault on a processor
  // without them.
  if (vexel::cpu::supportedSimdLevel() != vexel::cpu::SimdLevel::Avx2) GTEST_SKIP() << "no AVX2 here";
  const std::array<Setting, kTrees> s = settings(3);
  BandSplitterBank bank;
  bank.reset(48000.0f);
  for (int t = 0; t < kTrees; ++t) {
    bank.design(t, s[size_t(t)].seed, 0.12f);
    bank.setGains(t, s[size_t(t)].gains);
    bank.setOutputPole(t, s[size_t(t)].pole);
  }
  // Each kernel advances its own copy of the state, so both start alike and a difference in the
  // histories can surface in later blocks.
  BandSplitterBank::State sse2 = bank.state(), avx2 = bank.state();
  uint32_t seed = 11;
  for (int block = 0; block < 300; ++block) {
    // Every fifth block takes 1 to 7 samples, such as 4 at block 10, between runs at the full
    // kMaxBlock.
    const int n = block % 5 ? BandSplitterBank::kMaxBlock : 1 + block % 7;
    float a[kTrees][BandSplitterBank::kMaxBlock], b[kTrees][BandSplitterBank::kMaxBlock];
    for (int t = 0; t < kTrees; ++t)
      for (int j = 0; j < n; ++j) a[t][j] = b[t][j] = noiseSample(seed);
    float* const ioA[kTrees] = {a[0], a[1], a[2], a[3]};
    float* const ioB[kTrees] = {b[0], b[1], b[2], b[3]};
    processBankSse2(sse2, ioA, n);
    processBankAvx2(avx2, ioB, n);
    for (int t = 0; t < kTrees; ++t)
      for (int j = 0; j < n; ++j)
        ASSERT_EQ(std::bit_cast<uint32_t>(a[t][j]), std::bit_cast<uint32_t>(b[t][j])) << "block " << block;
  }
}

}  // namespace
}  // namespace halverd
