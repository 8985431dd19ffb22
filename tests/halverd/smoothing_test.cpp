#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "halverd/bessel_ramps.h"
#include "halverd/one_pole_smoother.h"
#include "halverd/silence_gate.h"
#include "tolvar/dsp/besselsmoother.h"

namespace halverd {
namespace {

TEST(OnePoleSmoother, SnapsToFirstTargetThenGlidesWith40msConstant) {
  OnePoleSmoother s;
  s.reset(48000.0f);
  EXPECT_TRUE(std::isnan(s.value()));
  EXPECT_EQ(s.coefficient(), float(1.0 - std::exp(-1.0 / (0.039999999105930328 * 48000.0))));
  EXPECT_EQ(s.next(0.25f), 0.25f);
  // After one time constant (40 ms) a step has covered 1 - 1/e of the way.
  float v = 0;
  for (int i = 0; i < 1920; ++i) v = s.next(1.25f);
  EXPECT_NEAR(v, 0.25f + (1.0f - std::exp(-1.0f)), 1e-3);
  s.reset(48000.0f);
  EXPECT_TRUE(std::isnan(s.value()));
}

// fill gives the values of next one sample at a time, bit for bit: from the unused (NaN)
// value, across target changes, and through a NaN target and back.
TEST(OnePoleSmoother, FillGivesTheValuesOfNext) {
  OnePoleSmoother filled, stepped;
  filled.reset(48000.0f);
  stepped.reset(48000.0f);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (float target : {0.5f, -2.0f, nan, 1.0f}) {
    for (int32_t frames : {1, 7, 3000}) {
      std::vector<float> out(static_cast<size_t>(frames));
      filled.fill(target, out.data(), frames);
      for (int32_t i = 0; i < frames; ++i)
        ASSERT_EQ(std::bit_cast<uint32_t>(out[size_t(i)]), std::bit_cast<uint32_t>(stepped.next(target)))
            << target << " " << frames << " " << i;
    }
    EXPECT_EQ(std::bit_cast<uint32_t>(filled.value()), std::bit_cast<uint32_t>(stepped.value()));
  }
}

// settledAt is true exactly when next would leave the value's bits unchanged, which a
// glide toward a held target reaches and then keeps.
TEST(OnePoleSmoother, SettledAtMatchesWhatNextDoes) {
  OnePoleSmoother s;
  s.reset(48000.0f);
  EXPECT_FALSE(s.settledAt(0.5f));  // no value yet: next snaps
  int32_t settledSteps = 0;
  for (float target : {0.5f, 0.5f, -2.0f, 1.0f}) {
    for (int32_t i = 0; i < 40000; ++i) {
      const bool settled = s.settledAt(target);
      const float before = s.value();
      const float after = s.next(target);
      ASSERT_EQ(settled, std::bit_cast<uint32_t>(before) == std::bit_cast<uint32_t>(after)) << target << " " << i;
      settledSteps += settled;
    }
    EXPECT_TRUE(s.settledAt(target)) << target;
  }
  EXPECT_GT(settledSteps, 80000);
}

bool sameBits(const tolvar::dsp::BiquadHistory& a, const tolvar::dsp::BiquadHistory& b) {
  return std::bit_cast<uint64_t>(a.x1) == std::bit_cast<uint64_t>(b.x1) &&
         std::bit_cast<uint64_t>(a.x2) == std::bit_cast<uint64_t>(b.x2) &&
         std::bit_cast<uint64_t>(a.y1) == std::bit_cast<uint64_t>(b.y1) &&
         std::bit_cast<uint64_t>(a.y2) == std::bit_cast<uint64_t>(b.y2);
}

// Four lanes against four BiquadCascade smoothers, primed alike: values that change every
// block, hold (the fill, and settled blocks repeating it), and hold in some lanes only, in
// blocks of 0 .. 130 frames.
TEST(BesselRamps, EachLaneGivesTheBitsAndStateOfProcessConstant) {
  tolvar::dsp::BesselSmoother reference[BesselRamps::kLanes];
  BesselRamps ramps;
  for (tolvar::dsp::BesselSmoother& r : reference) tolvar::dsp::designBesselSmoother(r, 30.0f, 8000.0);
  ramps.design(30.0f, 8000.0);
  float values[BesselRamps::kLanes] = {1.0f, 0.0f, 0.5f, -0.25f};
  for (int32_t lane = 0; lane < BesselRamps::kLanes; ++lane) reference[lane].prime(values[lane]);
  ramps.prime(values);
  std::mt19937 rng{3};
  std::uniform_int_distribution<int32_t> length(0, 130);
  std::uniform_real_distribution<float> u(-2.0f, 2.0f);
  int32_t heldBlocks = 0;
  for (int32_t block = 0; block < 1800; ++block) {
    for (int32_t lane = 0; lane < BesselRamps::kLanes; ++lane) {
      // 0: all change; 1: all hold values that settle (some values end in a two-step
      // cycle, which never takes the fill); 2: lanes 0 and 1 hold.
      const int32_t phase = (block / 300) % 3;
      if (phase == 0 || (phase == 2 && lane >= 2)) values[lane] = u(rng);
      if (phase == 1) values[lane] = float(lane) * 0.5f - 0.75f;
    }
    const int32_t frames = block % 5 == 0 ? 1 : length(rng);  // a host's one-frame calls too
    std::vector<float> expected[BesselRamps::kLanes], actual[BesselRamps::kLanes];
    float* out[BesselRamps::kLanes];
    for (int32_t lane = 0; lane < BesselRamps::kLanes; ++lane) {
      expected[lane].assign(size_t(frames), 0.0f);
      actual[lane].assign(size_t(frames), 0.0f);
      out[lane] = actual[lane].data();
      reference[lane].processConstant(values[lane], expected[lane].data(), frames);
    }
    tolvar::dsp::BiquadHistory before[BesselRamps::kLanes];
    for (int32_t lane = 0; lane < BesselRamps::kLanes; ++lane) before[lane] = ramps.history(lane);
    ramps.process(values, out, frames);
    bool held = frames > 1;  // every lane settled: the fill
    for (int32_t lane = 0; lane < BesselRamps::kLanes; ++lane) held = held && sameBits(before[lane], ramps.history(lane));
    heldBlocks += held;
    for (int32_t lane = 0; lane < BesselRamps::kLanes; ++lane) {
      for (int32_t i = 0; i < frames; ++i)
        ASSERT_EQ(std::bit_cast<uint32_t>(actual[lane][size_t(i)]), std::bit_cast<uint32_t>(expected[lane][size_t(i)]))
            << "block " << block << " lane " << lane << " frame " << i;
      ASSERT_TRUE(sameBits(ramps.history(lane), reference[lane].history(0))) << "block " << block << " lane " << lane;
    }
  }
  EXPECT_GT(heldBlocks, 20);
}

TEST(SilenceGate, LimitIsSixtySecondsAndStartsClosed) {
  SilenceGate g;
  g.reset(44100.0);
  EXPECT_EQ(g.limit(), 2646000);
  EXPECT_EQ(g.count(), 2646000);
  const float zeros[4] = {0.0f, -0.0f, 0.0f, 0.0f};
  EXPECT_TRUE(g.skipChunk(zeros, zeros, 4));
  EXPECT_TRUE(g.skipChunk(zeros, zeros, 0));
}

TEST(SilenceGate, SoundReopensAndSilenceClosesAfterTheLimit) {
  SilenceGate g;
  g.reset(10.0);  // limit of 600 samples
  const float zeros[100] = {};
  float sound[100] = {};
  sound[99] = std::numeric_limits<float>::quiet_NaN();  // NaN is sound
  EXPECT_FALSE(g.skipChunk(zeros, sound, 100));
  EXPECT_EQ(g.count(), 0);
  for (int i = 0; i < 6; ++i) EXPECT_FALSE(g.skipChunk(zeros, zeros, 100)) << i;
  EXPECT_EQ(g.count(), 600);
  EXPECT_TRUE(g.skipChunk(zeros, zeros, 100));
  sound[99] = 1e-30f;
  EXPECT_FALSE(g.skipChunk(sound, zeros, 100));
}

}  // namespace
}  // namespace halverd
