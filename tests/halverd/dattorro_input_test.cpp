#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <complex>
#include <vector>

#include "dsp_testkit/signal.h"
#include "dsp_testkit/spectrum.h"
#include "halverd/crest_levels.h"
#include "halverd/dattorro.h"
#include "tolvar/dsp/ieeemath.h"
#include "vexel/core/cpu.h"
#include "vexel/core/guard_testing.h"

namespace halverd {
namespace {

constexpr float kRate = 48000.0f;
constexpr int kMaxFrames = 128;
constexpr float kStageSeconds[8] = {0.004771345f, 0.0035953093f, 0.012734788f, 0.009307483f,
                                    0.003653896f, 0.0027532878f, 0.0097523f,   0.0071276706f};

struct Diffused {
  std::vector<float> out;
  std::vector<float> envelope;  // the smoothed gain factor, per sample
};

Diffused run(DattorroInput& d, const std::vector<float>& in, float s, float gain, float cutoff) {
  Diffused r{std::vector<float>(in.size()), std::vector<float>(in.size())};
  for (size_t at = 0; at < in.size(); at += kMaxFrames) {
    int frames = int(std::min(in.size() - at, size_t(kMaxFrames)));
    d.process(in.data() + at, r.out.data() + at, frames, s, gain, cutoff);
    std::copy(d.envelope(), d.envelope() + frames, r.envelope.begin() + long(at));
  }
  return r;
}

class DattorroInputTest : public ::testing::Test {
 protected:
  void SetUp() override { d.reset(kRate, kMaxFrames, 2.07f); }
  DattorroInput d;
};

TEST_F(DattorroInputTest, SteadyInputsSettleAtTheirCrest) {
  struct Case { const char* name; std::vector<float> signal; double crestDb, envelope, tolerance; };
  const size_t n = size_t(3 * kRate);
  const Case cases[] = {
      {"DC", std::vector<float>(n, 0.5f), 0.0, 0.868, 0.002},
      // The mean dB level of a sine is 20 log10(1/2) below its peak (997 Hz: no sample
  // falls on a zero crossing).
      {"full-scale sine", dsp_testkit::sine(n, 997.0 / kRate), 6.02, 1.0, 0.02},
  };
  for (const Case& c : cases) {
    d.reset(kRate, kMaxFrames, 2.07f);
    Diffused r = run(d, c.signal, 0.8518f, 0.9f, 20244.0f);
    EXPECT_NEAR(d.peakDb() - d.averageDb(), c.crestDb, 0.1) << c.name;
    for (size_t i = n - 2000; i < n; ++i) ASSERT_NEAR(r.envelope[i], c.envelope, c.tolerance) << c.name << " " << i;
  }
}

TEST_F(DattorroInputTest, ClickAfterSilenceDrivesTheGainsToTheLimitAndBack) {
  const size_t silence = size_t(3 * kRate), n = silence + size_t(1.5 * kRate);
  std::vector<float> x(n, 0.0f);
  x[silence] = 1.0f;
  Diffused r = run(d, x, 0.8518f, 0.9f, 20244.0f);
  auto at = [&](double seconds) { return r.envelope[silence + size_t(seconds * kRate)]; };
  EXPECT_NEAR(r.envelope[silence - 1], 0.868f, 0.002f);
  EXPECT_GT(at(0.012), 1.5f);  // the 30 Hz smoothing follows within about 10 ms
  float highest = 0;
  for (float e : r.envelope) highest = std::max(highest, e);
  EXPECT_NEAR(highest, 1.6f, 0.01f);
  // The peak falls back with 0.32 s: a 74 dB crest is 6 dB after 0.32 ln(74/6) s.
  EXPECT_GT(at(0.7), 1.0f);
  EXPECT_LT(at(0.9), 1.0f);
}

TEST_F(DattorroInputTest, ZeroGainDelaysByTheEightStages) {
  for (float roomSize : {0.2f, 1.0f, 1.5f}) {
    d.reset(kRate, kMaxFrames, 2.07f);
    const float s = 0.8518f * roomSize;
    std::vector<float> x(1 << 15, 0.0f);
    x[0] = 1.0f;
    Diffused r = run(d, x, s, 0.0f, 1e9f);  // a corner far above Nyquist: no low-pass
    // Each stage is a whole delay plus a first-order all-pass whose delay at DC is
    // (1 - eta) / (1 + eta).
    double expected = 0;
    for (float seconds : kStageSeconds) {
      float t = seconds * s * kRate - 1.0f;
      double whole = std::trunc(t), eta = 1.0 - (double(t) - whole);
      expected += whole + 1.0 + (1.0 - eta) / (1.0 + eta);
    }
    double sum = 0, centroid = 0;
    for (size_t i = 0; i < r.out.size(); ++i) {
      sum += r.out[i];
      centroid += double(i) * r.out[i];
    }
    EXPECT_NEAR(sum, 1.0, 1e-4) << roomSize;
    EXPECT_NEAR(centroid / sum, expected, 0.01) << roomSize;
  }
}

TEST_F(DattorroInputTest, InputLowPassPassesTheAllPassesUnchanged) {
  for (float cutoff : {2760.0f, 17842.0f, 22646.0f}) {
    d.reset(kRate, kMaxFrames, 2.07f);
    std::vector<float> x(1 << 15, 0.0f);
    x[0] = 1.0f;
    Diffused r = run(d, x, 0.8518f, 0.0f, cutoff);
    double m = std::exp(-2.0 * std::numbers::pi * cutoff / kRate);
    for (double hz : {100.0, 1000.0, 5000.0, 15000.0}) {
      std::complex<double> z = std::polar(1.0, -2.0 * std::numbers::pi * hz / kRate);
      double expected = 20.0 * std::log10(std::abs((1.0 - m) / (1.0 - m * z)));
      EXPECT_NEAR(dsp_testkit::singleBinDft(r.out, hz / kRate).magnitudeDb(), expected, 0.05) << cutoff << " " << hz;
    }
  }
}

TEST_F(DattorroInputTest, ResetClearsLinesLevelsAndSmoothing) {
  std::vector<float> x = dsp_testkit::sine(20000, 0.013);
  x[5000] = 1.0f;
  Diffused first = run(d, x, 1.2f, 1.0f, 17842.0f);
  d.reset(kRate, kMaxFrames, 2.07f);
  EXPECT_EQ(d.peakDb(), 0.0f);
  EXPECT_EQ(d.averageDb(), 0.0f);
  Diffused again = run(d, x, 1.2f, 1.0f, 17842.0f);
  EXPECT_EQ(first.out, again.out);
}

// The stages run as a wavefront whose middle differs from its edges and from chunks too
// short for it; every chunking must give one frame at a time's bits, with transients so
// the gains move. The smallest scale's taps are shorter than the middle's runs of steps.
TEST_F(DattorroInputTest, SameBitsForAnyChunking) {
  std::vector<float> in(6000);
  uint32_t seed = 9;
  for (size_t i = 0; i < in.size(); ++i) {
    seed = seed * 1664525u + 1013904223u;
    in[i] = float(int32_t(seed)) / 2147483648.0f * (i % 1500 < 40 ? 1.0f : 0.05f);
  }
  // At 11025 Hz and the smallest scale the shortest stage reads 2 samples back, so the
  // wavefront's first steps span several of its runs.
  struct Case {
    float rate, scale;
  };
  for (const Case& c : {Case{kRate, 1.3f}, Case{kRate, 0.8518f * 0.2f}, Case{11025.0f, 0.8518f * 0.2f}}) {
    const float rate = c.rate, scale = c.scale;
    auto render = [&](const std::vector<int>& split) {
      d.reset(rate, kMaxFrames, 2.07f);
      std::vector<float> out(in.size());
      size_t at = 0, c = 0;
      while (at < in.size()) {
        const int frames = int(std::min(in.size() - at, size_t(split[c++ % split.size()])));
        d.process(in.data() + at, out.data() + at, frames, scale, 1.1f, 9000.0f);
        at += size_t(frames);
      }
      return out;
    };
    const std::vector<float> reference = render({1});
    for (const std::vector<int>& split : std::vector<std::vector<int>>{{7}, {8}, {9}, {128}, {128, 3, 64, 8, 1, 100}}) {
      const std::vector<float> out = render(split);
      for (size_t i = 0; i < in.size(); ++i)
        ASSERT_EQ(std::bit_cast<uint32_t>(out[i]), std::bit_cast<uint32_t>(reference[i]))
            << rate << " Hz, " << scale << " " << split[0] << " frame " << i;
    }
  }
}

TEST_F(DattorroInputTest, LinesAreSizedForTheLargestScale) {
  const int references[8] = {142, 107, 379, 277, 142, 107, 379, 277};
  for (int k = 0; k < 8; ++k) {
    int expected = int(float(references[k]) * 2.07f / 29761.0f * kRate + 0.5f) + 1;
    EXPECT_EQ(d.stage(k).line.capacity(), expected) << k;
    // The longest delay read, at the largest room, fits.
    EXPECT_LE(kStageSeconds[k] * 0.8518f * 1.5f * kRate, float(expected)) << k;
  }
}

TEST(DattorroInputDeathTest, ScaleOutsideTheLinesStops) {
  DattorroInput d;
  d.reset(kRate, kMaxFrames, 2.07f);
  std::vector<float> in(kMaxFrames), out(kMaxFrames);
  EXPECT_GUARDED(d.process(in.data(), out.data(), kMaxFrames, 2.2f, 1.0f, 1000.0f), "input diffuser size");
  EXPECT_GUARDED(d.process(in.data(), out.data(), kMaxFrames + 1, 1.0f, 1.0f, 1000.0f), "chunk");
}


// Every length to 11 at every offset into a buffer of loud, quiet, zero, subnormal and
// non-finite samples: each kernel gives each sample the scalar form's bits.
TEST(CrestLevels, KernelsGiveTheScalarBits) {
  std::vector<float> input(64);
  uint32_t seed = 3;
  for (float& x : input) {
    seed = seed * 1664525u + 1013904223u;
    x = float(int32_t(seed)) / 2147483648.0f * (seed % 3 == 0 ? 1e-3f : seed % 3 == 1 ? 1.0f : 3e4f);
  }
  input[5] = 0.0f;
  input[9] = -1e-40f;
  input[17] = std::numeric_limits<float>::infinity();
  input[30] = std::numeric_limits<float>::quiet_NaN();
  input[41] = -std::numeric_limits<float>::max();
  using Kernel = void (*)(const float*, float*, int32_t);
  std::vector<Kernel> kernels = {crestLevelsSse2};
  if (vexel::cpu::supportedSimdLevel() == vexel::cpu::SimdLevel::Avx2) kernels.push_back(crestLevelsAvx2);
  for (Kernel kernel : kernels) {
    for (int32_t at = 0; at + 11 <= int32_t(input.size()); ++at) {
      for (int32_t n = 0; n <= 11; ++n) {
        float level[11];
        kernel(input.data() + at, level, n);
        for (int32_t i = 0; i < n; ++i) {
          const float expected = kLnToDb * tolvar::dsp::ieee::log(std::fabs(input[size_t(at + i)]) + kSilenceFloor);
          ASSERT_EQ(std::bit_cast<uint32_t>(level[i]), std::bit_cast<uint32_t>(expected)) << at << " + " << i;
        }
      }
    }
  }
}

}  // namespace
}  // namespace halverd
