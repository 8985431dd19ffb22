/*
 * Checks the LFO's waveforms, tempo table and two ways of moving: advance, which adds to the phase
 * at a rate in hertz, and syncToTransport, which sets it from the host's position and tempo. Every
 * test resets its LFO with a sample rate before moving or reading it. Values are read through
 * valueAt, whose offset in radians is added to the current phase, so waveforms can be probed
 * without moving the LFO.
 */
#include "halverd/lfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace halverd {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr double kTwoPi = 6.283185307179586;

TEST(LFO, ResetValuesOfEveryWaveform) {
  const float expected[kLFOWaveCount] = {-1.0f, 0.0f, -1.0f, 1.0f, 1.0f, -1.0f, 0.0f, 1.0f, 0.175283f, 0.175283f};
  LFO lfo;
  lfo.reset(48000.0f);
  for (int32_t w = 0; w < kLFOWaveCount; ++w) EXPECT_FLOAT_EQ(lfo.valueAt(w, 0.0f), expected[w]) << kLFOWaveLabels[w];
  // This is 2 pi / 48000, so after reset the rate is one hertz.
  EXPECT_FLOAT_EQ(lfo.phaseIncrement(), 0.000130899687f);
}

TEST(LFO, OneHertzRepeatsEvery48000SamplesAt48kHz) {
  // Moved by 128-frame chunks as the engine does; the sine's upward zero crossings,
  // interpolated between chunks, are one period apart.
  LFO lfo;
  lfo.reset(48000.0f);
  std::vector<double> crossings;
  float previous = lfo.valueAt(int32_t(LFOWave::Sine), 0.0f);
  // 375 chunks of 128 are 48000 samples, one period, so the loop covers five.
  for (int b = 1; b <= 375 * 5; ++b) {
    lfo.advance(128, 1.0f);
    float v = lfo.valueAt(int32_t(LFOWave::Sine), 0.0f);
    // The crossing is placed by a straight line through both values: from -0.01 to 0.006 it lies
    // 0.625 of the way, 80 samples into the chunk.
    if (previous < 0.0f && v >= 0.0f) crossings.push_back(128.0 * (b - 1 + previous / (previous - v)));
    previous = v;
  }
  // The fifth crossing falls at the very end of the loop, where rounding may leave it out, so four
  // are enough.
  ASSERT_GE(crossings.size(), 4u);
  for (size_t k = 1; k < crossings.size(); ++k) EXPECT_NEAR(crossings[k] - crossings[k - 1], 48000.0, 0.5);
  LFO chunked;
  chunked.reset(48000.0f);
  for (int b = 0; b < 375; ++b) chunked.advance(128, 1.0f);
  // The accumulated phase runs on past a full cycle, while phase() is wrapped back to about zero.
  EXPECT_NEAR(chunked.accumulated(), kTwoPi, 1e-5);
  EXPECT_NEAR(chunked.phase(), 0.0f, 1e-4f);
}

TEST(LFO, TempoTable) {
  const double cycles[kLFOTempoCount] = {0, 1 / 32.0, 1 / 16.0, 1 / 8.0, 1 / 6.0, 1 / 4.0, 1 / 3.0,
                                         0.5, 2 / 3.0, 1, 4 / 3.0, 2, 4, 8};
  const char* labels[kLFOTempoCount] = {"Free", "128/4", "64/4", "32/4", "24/4", "16/4", "12/4",
                                        "8/4",  "6/4",   "4/4",  "3/4",  "2/4",  "1/4",  "1/8"};
  for (int i = 0; i < kLFOTempoCount; ++i) {
    // A cycle count is the inverse of its label read as a fraction: 24/4 is 6, giving 1/6, and 1/8
    // gives 8. Free has 0.
    EXPECT_EQ(kLFOTempoCyclesPerBeat[i], cycles[i]) << i;
    EXPECT_STREQ(kLFOTempoLabels[i], labels[i]);
  }
  EXPECT_STREQ(kLFOWaveLabels[5], "PWM 25%");
}

TEST(LFO, SyncSetsThePhaseFromTheTransport) {
  LFO lfo;
  lfo.reset(48000.0f);
  lfo.advance(1000, 3.0f);  // earlier free-running state is replaced
  lfo.syncToTransport(0, 1.0 / 48000.0, 120.0, 1.0);
  // At position 0 only the 0.034894 s offset counts: at 2 beats per second it is 0.069788 cycles,
  // or 0.438491 radians.
  EXPECT_EQ(lfo.accumulated(), double(0.438490927f));
  EXPECT_EQ(lfo.phase(), 0.438490927f);
  struct Case {
    int64_t position;
    double tempo, cyclesPerBeat;
  };
  for (const Case& c : {Case{48000, 120.0, 4.0}, Case{12345678, 97.5, 1 / 6.0}, Case{-96000, 140.0, 2.0}}) {
    lfo.syncToTransport(c.position, 1.0 / 48000.0, c.tempo, c.cyclesPerBeat);
    double beats = (double(c.position) / 48000.0 + 0.034894) / 60.0 * c.tempo;
    double cycles = beats * c.cyclesPerBeat;
    EXPECT_NEAR(lfo.accumulated(), cycles * kTwoPi, 1e-6 * (1 + std::fabs(cycles * kTwoPi)));
    // The remainder drops whole cycles, so the wrapped phase can be compared with the unwrapped
    // one: 8.279 cycles match a phase of 0.279 cycles.
    EXPECT_NEAR(std::remainder(double(lfo.phase()) - cycles * kTwoPi, kTwoPi), 0.0, 1e-4) << c.position;
    EXPECT_LE(std::fabs(lfo.phase()), 3.1415927f);
  }
}

TEST(LFO, RandomWaveformsHoldPerCycleAndAlternateInSign) {
  LFO lfo;
  lfo.reset(44100.0f);
  const float twoPi = 6.2831855f;
  // Offsets move the random waveforms by whole cycles: read cycle k mid-way and at its edges.
  for (int k = -3; k < 6; ++k) {
    float mid = lfo.valueAt(int32_t(LFOWave::RandomRaw), (float(k) + 0.5f) * twoPi);
    float early = lfo.valueAt(int32_t(LFOWave::RandomRaw), (float(k) + 0.01f) * twoPi);
    float late = lfo.valueAt(int32_t(LFOWave::RandomRaw), (float(k) + 0.99f) * twoPi);
    EXPECT_EQ(mid, early) << k;
    EXPECT_EQ(mid, late) << k;
    // The test with & also holds for negative k, as -3 & 1 is 1.
    EXPECT_EQ(mid > 0.0f, (k & 1) == 0) << k;  // even cycles positive, odd negative
    // Smooth: continuous across the boundary between cycle k and k + 1.
    float before = lfo.valueAt(int32_t(LFOWave::RandomSmooth), (float(k) + 1.0f - 1e-4f) * twoPi);
    float after = lfo.valueAt(int32_t(LFOWave::RandomSmooth), (float(k) + 1.0f + 1e-4f) * twoPi);
    EXPECT_NEAR(before, after, 1e-3f) << k;
  }
  EXPECT_FLOAT_EQ(lfo.valueAt(int32_t(LFOWave::RandomRaw), 1.5f * twoPi), -0.276467f);
}

// Every waveform stays in [-1, 1] wherever the phase is, including negative host positions,
// huge accumulated phases and non-finite inputs.
TEST(LFO, ValuesStayInRangeForAnyState) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> offset(-20.0f, 20.0f), rate(-50.0f, 50.0f);
  std::uniform_int_distribution<int64_t> position(-int64_t(1) << 40, int64_t(1) << 40);
  LFO lfo;
  lfo.reset(96000.0f);
  auto check = [&](const char* what) {
    for (int32_t w = 0; w < kLFOWaveCount; ++w) {
      for (float o : {0.0f, offset(rng), kInf, std::nanf("")}) {
        float v = lfo.valueAt(w, o);
        // A NaN fails both comparisons, so this rejects it too.
        ASSERT_TRUE(v >= -1.0f && v <= 1.0f) << what << " " << kLFOWaveLabels[w] << " " << v;
      }
    }
  };
  for (int i = 0; i < 2000; ++i) {
    switch (i % 4) {
      case 0: lfo.advance(128, rate(rng)); break;
      case 1: lfo.syncToTransport(position(rng), 1.0 / 96000.0, 30.0 + (i % 200), kLFOTempoCyclesPerBeat[1 + i % 13]); break;
      // This leaves a phase far too large to resolve single cycles; the sync in the next step
      // replaces it.
      case 2: lfo.advance(128, 1e30f); break;
      case 3: lfo.syncToTransport(-int64_t(i) * 4096, 1.0 / 96000.0, 175.0, 8.0); break;
    }
    check("step");
  }
  const double accumulated = lfo.accumulated();
  lfo.advance(128, std::nanf(""));
  lfo.advance(128, kInf);
  lfo.syncToTransport(0, 1.0 / 96000.0, std::nan(""), 1.0);
  // Each argument is finite here, but their product overflows a double.
  lfo.syncToTransport(INT64_MAX, 1.0 / 96000.0, 1e300, 8.0);
  EXPECT_EQ(lfo.accumulated(), accumulated);  // nothing finite to move to: left in place
  check("non-finite");
}

TEST(LFODeathTest, WaveformOutsideTheTableIsFatal) {
  LFO lfo;
  lfo.reset(48000.0f);
  // With ten waveforms, 10 is the first index past the end.
  EXPECT_DEATH(lfo.valueAt(10, 0.0f), "waveform");
  EXPECT_DEATH(lfo.valueAt(-1, 0.0f), "waveform");
}

}  // namespace
}  // namespace halverd
