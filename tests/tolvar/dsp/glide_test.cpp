/*
 * Drives a biquad whose coefficients glide toward the targets given with each block, and a
 * one-value smoother that must land on its target exactly. The filter tests compare the output
 * with a fixed-coefficient recursion, with the input itself or with separately run instances.
 * State carried from block to block is part of what they check, so the order of the process calls
 * matters.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "dsp_testkit/signal.h"
#include "tolvar/dsp/interpbiquad.h"
#include "tolvar/dsp/snappingsmoother.h"
#include "vexel/core/fpcontrol.h"

namespace tolvar::dsp {
namespace {

TEST(GlideConstants, MatchTheTimeConstantsAtCommonRates) {
  struct Case {
    float sampleRate;
    double glide;
  };
  // The expected values equal 1 - exp(-1 / (seconds * rate)) with 0.04 s: 1920 samples at 48 kHz
  // give 0.000520697735, 1764 samples at 44.1 kHz give 0.000566732783.
  for (const Case& c : {Case{48000.0f, 0.000520697735}, Case{44100.0f, 0.000566732783}}) {
    InterpBiquad b;
    b.reset(c.sampleRate);
    EXPECT_NEAR(b.glide(), c.glide, 1e-12) << c.sampleRate;
  }
  struct SmootherCase {
    float seconds;
    float coefficient;
  };
  // The same formula with the time passed in: 0.02 s at 48 kHz is 960 samples, and 1 - exp(-1 /
  // 960) = 0.00104112.
  for (const SmootherCase& c : {SmootherCase{0.02f, 0.00104112434f}, SmootherCase{0.017f, 0.00122473948f}}) {
    SnappingSmoother s;
    s.reset(0.0f, c.seconds, 48000.0f);
    EXPECT_FLOAT_EQ(s.coefficient(), c.coefficient) << c.seconds;
  }
}

// A plain direct-form biquad with fixed coefficients, as the reference.
std::vector<float> referenceBiquad(const std::vector<float>& x, const BiquadSection& s) {
  std::vector<float> y(x.size());
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    // The recursion feeds back the unrounded double; only the stored output is rounded to float,
    // so rounding errors do not build up in the reference.
    double v = s.b0 * x[i] + s.b1 * x1 + s.b2 * x2 - s.a1 * y1 - s.a2 * y2;
    x2 = x1;
    x1 = x[i];
    y2 = y1;
    y1 = v;
    y[i] = float(v);
  }
  return y;
}

TEST(InterpBiquad, FirstBlockAfterResetFiltersWithItsTargetsFromTheFirstSample) {
  const BiquadSection lowPass = {0.02, 0.04, 0.02, -1.6, 0.68};
  const BiquadSection other = {0.5, -0.2, 0.1, 0.3, 0.2};
  InterpBiquad b;
  b.reset(48000.0f);
  std::vector<float> warm = dsp_testkit::sine(512, 0.01);
  b.process(warm.data(), warm.data(), 512, other);  // some earlier design and history
  // This reset has to drop both the coefficients and the sample history of the warm-up; if either
  // survived, the first samples would leave the reference.
  b.reset(48000.0f);
  std::vector<float> x = dsp_testkit::sine(256, 0.003);
  std::vector<float> y(x.size());
  b.process(x.data(), y.data(), int32_t(x.size()), lowPass);
  const BiquadSection& c = b.coefficients();
  // Exact comparison: the first block takes its targets outright, so no remainder of a glide may
  // be left.
  EXPECT_EQ(c.b0, lowPass.b0);
  EXPECT_EQ(c.a1, lowPass.a1);
  EXPECT_EQ(c.a2, lowPass.a2);
  std::vector<float> expected = referenceBiquad(x, lowPass);
  for (size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(y[i], expected[i], 1e-6f) << i;
}

TEST(InterpBiquad, ZeroFramesStillSetTheFirstTargets) {
  InterpBiquad b;
  b.reset(44100.0f);
  const BiquadSection t = {0.3, 0.2, 0.1, -0.5, 0.25};
  // With zero frames the null buffers must not be touched, yet the call still counts as the first
  // block and adopts its targets.
  b.process(nullptr, nullptr, 0, t);
  EXPECT_EQ(b.coefficients().b1, 0.2);
  EXPECT_EQ(b.coefficients().a2, 0.25);
}

TEST(InterpBiquad, IdentityTargetsHeldLongEnoughPassTheInput) {
  vexel::FPControl ftz;
  InterpBiquad b;
  b.reset(48000.0f);
  std::vector<float> x(128);
  b.process(x.data(), x.data(), 128, {0.2, 0.1, 0.05, -0.9, 0.25});
  // Four seconds are 100 time constants of 0.04 s, which leaves about e^-100 of the first distance
  // to the identity section.
  std::vector<float> noise(48000 * 4);
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  for (float& v : noise) v = u(rng);
  std::vector<float> out = noise;
  dsp_testkit::runInChunks(out, [&](float* p, int n) { b.process(p, p, n, kIdentitySection); });
  // Only the last 4800 samples, 0.1 s, must equal the input exactly; earlier ones may still carry
  // the glide and the old history.
  for (size_t i = out.size() - 4800; i < out.size(); ++i) ASSERT_EQ(out[i], noise[i]) << i;
}

// Coefficients glide inside the convex stability triangle, so a chain of stable targets
// never blows up, whatever the order.
TEST(InterpBiquad, RandomStableTargetSequencesStayBounded) {
  vexel::FPControl ftz;
  std::mt19937 rng(99);
  std::uniform_real_distribution<double> radius(0.0, 0.95), angle(0.0, 3.14159265358979), zr(0.0, 1.0);
  auto stableTarget = [&]() {
    double r = radius(rng), a = angle(rng), q = zr(rng), b = angle(rng);
    // A conjugate pole pair of radius r and angle a gives a1 = -2 r cos(a) and a2 = r * r, and the
    // zeros are built alike from q and b. The radius stays below 0.95, so each target is stable: r
    // = 0.9 and a = 0 give a1 = -1.8 and a2 = 0.81, and 1.8 < 1.81.
    return BiquadSection{1.0, -2 * q * std::cos(b), q * q, -2 * r * std::cos(a), r * r};
  };
  for (int trial = 0; trial < 20; ++trial) {
    InterpBiquad f;
    f.reset(48000.0f);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    float peak = 0.0f;
    BiquadSection target = stableTarget();
    for (int block = 0; block < 1500; ++block) {
      // A target is held for 192 samples, a tenth of the 1920-sample time constant, so the glide
      // covers roughly 10% of the way before the next one comes. The filter thus runs mainly on
      // coefficients between designs.
      if (block % 3 == 0) target = stableTarget();
      float buf[64];
      for (float& v : buf) v = u(rng);
      f.process(buf, buf, 64, target);
      for (float v : buf) {
        ASSERT_TRUE(std::isfinite(v));
        peak = std::max(peak, std::fabs(v));
      }
      const BiquadSection& c = f.coefficients();
      // These two inequalities are the stability triangle: both poles lie inside the unit circle
      // exactly when they hold.
      ASSERT_LT(std::fabs(c.a2), 1.0);
      ASSERT_LT(std::fabs(c.a1), 1.0 + c.a2);
    }
    EXPECT_LT(peak, 1e4f) << trial;
  }
}

TEST(SnappingSmoother, LandsExactlyOnTheTarget) {
  struct Case {
    float start, target;
    int maxSteps;
  };
  const Case cases[] = {
      {2.0f, 3.0f, 10000},     // order-1 values: the float step stalls long before 1e-10
      {37.0f, 3.0f, 12000},
      {0.0f, -0.35f, 10000},
      {5e-11f, 0.0f, 1},       // within 1e-10: one step
      {1.0f, 1.0f + 1e-7f, 1},  // the step would not move the value
  };
  for (const Case& c : cases) {
    SnappingSmoother s;
    s.reset(c.start, 0.017f, 48000.0f);
    // Counts the calls that miss the target. With a limit of 1 the first call must land: a hit
    // leaves steps at 0, while one miss makes it 1 and fails the check below.
    int steps = 0;
    while (s.step(c.target) != c.target && steps < c.maxSteps) ++steps;
    EXPECT_LT(steps, c.maxSteps) << c.start << " -> " << c.target;
    // Once landed, further steps must not move the value off the target.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(s.step(c.target), c.target);
  }
}

TEST(SnappingSmoother, GlidesMonotonicallyAndPropagatesNaN) {
  SnappingSmoother s;
  s.reset(2.0f, 0.017f, 48000.0f);
  float previous = s.value();
  for (int i = 0; i < 2000; ++i) {
    float v = s.step(3.0f);
    ASSERT_GE(v, previous);
    ASSERT_LE(v, 3.0f);
    previous = v;
  }
  // The start is 1 away from the target and the time constant is 816 samples, so after 2000 steps
  // exp(-2.451) = 0.086 remains and the value is near 2.914.
  EXPECT_NEAR(previous, 3.0f - std::exp(-2000.0f / (0.017f * 48000.0f)), 1e-4f);
  s.step(std::nanf(""));
  EXPECT_TRUE(std::isnan(s.value()));
}

// An infinite sample poisons the history; the next block starts again from silence.
TEST(InterpBiquad, AnOverflowedHistoryClearsItself) {
  const BiquadSection lowPass = {0.02, 0.04, 0.02, -1.6, 0.68};
  InterpBiquad b;
  b.reset(48000.0f);
  std::vector<float> x = dsp_testkit::sine(128, 0.01);
  x[100] = INFINITY;
  b.process(x.data(), x.data(), 128, lowPass);
  // The block holding the infinity is not checked itself; the demand for finite output begins with
  // the block after it.
  for (int block = 0; block < 4; ++block) {
    std::vector<float> y = dsp_testkit::sine(128, 0.01);
    b.process(y.data(), y.data(), 128, lowPass);
    for (size_t i = 0; i < y.size(); ++i) ASSERT_TRUE(std::isfinite(y[i])) << block << " " << i;
  }
}

// One glide for two filters gives each the bits of its own process calls: alike-started
// pairs share it, a pair whose glides have parted (different earlier targets) falls back,
// and an overflow in one channel clears only that history.
TEST(InterpBiquad, PairedFiltersGiveTheBitsOfSeparateCalls) {
  const BiquadSection targets[] = {{0.02, 0.04, 0.02, -1.6, 0.68}, {0.9, -1.7, 0.8, -1.7, 0.75}, {1.0, 0.0, 0.0, 0.0, 0.0}};
  for (bool parted : {false, true}) {
    InterpBiquad pair[2], alone[2];
    for (InterpBiquad* b : {&pair[0], &pair[1], &alone[0], &alone[1]}) b->reset(44100.0f);
    std::vector<float> scratch(64);
    // An extra block for the second filter alone moves its glide away from the first one's. The
    // separate twin gets the same block, so both sides still start from equal states.
    if (parted) {
      pair[1].process(scratch.data(), scratch.data(), 64, targets[1]);
      alone[1].process(scratch.data(), scratch.data(), 64, targets[1]);
    }
    for (int block = 0; block < 9; ++block) {
      std::vector<float> left = dsp_testkit::sine(64, 0.013 * (block + 1)), right = dsp_testkit::sine(64, 0.07);
      // Block 4 lies in the middle of the run, so four more blocks show how the left channel
      // recovers and that the right one is undisturbed.
      if (block == 4) left[10] = INFINITY;
      std::vector<float> pairLeft(64), pairRight(64), aloneLeft(64), aloneRight(64);
      const BiquadSection& t = targets[block % 3];
      InterpBiquad::processPair(pair[0], left.data(), pairLeft.data(), pair[1], right.data(), pairRight.data(), 64, t);
      alone[0].process(left.data(), aloneLeft.data(), 64, t);
      alone[1].process(right.data(), aloneRight.data(), 64, t);
      for (size_t i = 0; i < 64; ++i) {
        // Comparing bits lets a NaN match the same NaN, which EXPECT_EQ on floats would refuse,
        // and tells -0 from +0.
        ASSERT_EQ(std::bit_cast<uint32_t>(pairLeft[i]), std::bit_cast<uint32_t>(aloneLeft[i])) << parted << block << i;
        ASSERT_EQ(std::bit_cast<uint32_t>(pairRight[i]), std::bit_cast<uint32_t>(aloneRight[i])) << parted << block << i;
      }
    }
  }
}

}  // namespace
}  // namespace tolvar::dsp
