/*
 * Tests a stereo filter that splits each channel with a one-pole low-pass and scales the low and
 * high parts by two gains that follow a tilt value. A filter is given a sample rate and a longest
 * block by reset, then process rewrites both channels in place. The low-pass states and the
 * gliding gains last from block to block, so results depend on what was fed before, and
 * comparisons give both sides the same blocks in the same order. The checks go from coefficients
 * and measured spectra to bit-exact runs against a second filter or a sample-by-sample model.
 */
#include "halverd/tiltfilter.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <complex>
#include <limits>
#include <random>
#include <vector>

#include "dsp_testkit/signal.h"
#include "dsp_testkit/spectrum.h"
#include "tolvar/dsp/ieeemath.h"
#include "tolvar/dsp/snappingsmoother.h"
#include "vexel/core/fpcontrol.h"
#include "vexel/core/guard_testing.h"

namespace halverd {
namespace {

using dsp_testkit::kPi;

TEST(TiltFilter, OnePoleCoefficients) {
  struct Case {
    float sampleRate;
    double input, feedback;
  };
  for (const Case& c : {Case{48000.0f, 0.0551588086, 0.944841191}, Case{44100.0f, 0.0598907253, 0.940109275}}) {
    TiltFilter t;
    t.reset(c.sampleRate, 128);
    EXPECT_NEAR(t.inputCoefficient(), c.input, 1e-10) << c.sampleRate;
    EXPECT_NEAR(t.feedbackCoefficient(), c.feedback, 1e-9) << c.sampleRate;
    // The input coefficient is what the feedback leaves of one, 1 - 0.944841191 = 0.055158809 at
    // 48 kHz, so a constant input passes the low-pass at its own level.
    EXPECT_DOUBLE_EQ(t.inputCoefficient() + t.feedbackCoefficient(), 1.0);  // unit gain at DC
  }
}

// Runs both channels through the filter in chunks with a fixed tilt.
void run(TiltFilter& t, std::vector<float>& left, std::vector<float>& right, float tilt) {
  // Blocks of 128 match the longest block the callers pass to reset; the last one may be shorter.
  // The right channel must be at least as long as the left.
  for (size_t at = 0; at < left.size(); at += 128) {
    int n = int(std::min<size_t>(128, left.size() - at));
    t.process(left.data() + at, right.data() + at, tilt, n);
  }
}

TEST(TiltFilter, ZeroTiltPassesTheInputExactly) {
  TiltFilter t;
  t.reset(48000.0f, 128);
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::vector<float> l(4096), r(4096);
  for (size_t i = 0; i < l.size(); ++i) {
    l[i] = u(rng);
    r[i] = u(rng);
  }
  std::vector<float> l0 = l, r0 = r;
  // At zero tilt both gains sit at their flat start, so the filtered terms are multiplied by zero
  // and the input comes back unrounded. That is why the comparison needs no tolerance.
  run(t, l, r, 0.0f);
  EXPECT_EQ(l, l0);
  EXPECT_EQ(r, r0);
}

// Measured against the response designed from the band gains: (1 + h)(1 - LP) + (1 + l) LP,
// LP the one-pole with the 48 kHz coefficients.
TEST(TiltFilter, MeasuredResponseMatchesTheDesignWithin005Db) {
  vexel::FPControl ftz;
  struct Case {
    float tilt;
    double lowGain, highGain;
  };
  // The boosted band gets exp(0.050171666 * |tilt|) and the other is cut with five times that
  // exponent. Tilt 6 gives exp(0.30103) = 1.351250 for the highs and exp(-1.50515) = 0.221984 for
  // the lows; -6 swaps the two.
  const Case cases[] = {{6.0f, 0.221984, 1.351250}, {-6.0f, 1.351250, 0.221984}, {12.0f, 0.049277, 1.825876}};
  for (const Case& c : cases) {
    TiltFilter t;
    t.reset(48000.0f, 128);
    // Two seconds of silence let the gains arrive while the low-pass stays at rest, so the impulse
    // that follows meets constant gains and its spectrum is the filter's response.
    std::vector<float> settleL(48000 * 2, 0.0f), settleR(48000 * 2, 0.0f);
    run(t, settleL, settleR, c.tilt);  // the 20 ms gain glides end
    std::vector<float> l(8192, 0.0f), r(8192, 0.0f);
    l[0] = 1.0f;
    // The opposite sign leaves the magnitude unchanged, but a low-pass state shared by the two
    // channels would show up.
    r[0] = -1.0f;
    run(t, l, r, c.tilt);
    for (double f : dsp_testkit::logSweep(20.0, 24000.0, 60)) {
      // A delay of one sample at frequency f, which makes the next line the one-pole's response,
      // input / (1 - feedback * z1).
      std::complex<double> z1 = std::polar(1.0, -2 * kPi * f / 48000.0);
      std::complex<double> lp = 0.0551588086 / (1.0 - 0.944841191 * z1);
      double designedDb = dsp_testkit::gainToDb(std::abs(c.highGain * (1.0 - lp) + c.lowGain * lp));
      EXPECT_NEAR(dsp_testkit::singleBinDft(l, f / 48000.0).magnitudeDb(), designedDb, 0.05) << c.tilt << " " << f;
      EXPECT_NEAR(dsp_testkit::singleBinDft(r, f / 48000.0).magnitudeDb(), designedDb, 0.05) << c.tilt << " " << f;
    }
  }
}

TEST(TiltFilter, DcSettlesAtTheLowBandGain) {
  TiltFilter t;
  t.reset(44100.0f, 64);
  std::vector<float> l(44100, 1.0f), r(44100, 1.0f);
  // Loops here instead of calling run, whose 128-frame blocks would exceed the 64 given to reset.
  // Once the low-pass has reached 1 the high part x - lp is zero, so the low gain alone remains.
  for (size_t at = 0; at < l.size(); at += 64) t.process(l.data() + at, r.data() + at, 6.0f, int(std::min<size_t>(64, l.size() - at)));
  EXPECT_NEAR(l.back(), 0.221984f, 2e-6f);
  EXPECT_NEAR(r.back(), 0.221984f, 2e-6f);
}

TEST(TiltFilter, FirstBlockAfterResetGlidesFromFlat) {
  TiltFilter t;
  t.reset(48000.0f, 128);
  std::vector<float> l(128), r(128);
  for (int i = 0; i < 128; ++i) l[i] = r[i] = float(std::sin(0.3 * i));
  std::vector<float> in = l;
  t.process(l.data(), r.data(), 12.0f, 128);
  EXPECT_NEAR(l[0], in[0], 1e-3f * std::fabs(in[0]) + 1e-7f);
  // 128 samples of a 20 ms glide: still far from the -26 dB low band.
  EXPECT_GT(std::fabs(l[127]), 0.5f * std::fabs(in[127]));
}

TEST(TiltFilter, NonFiniteTiltGivesFiniteOutput) {
  // Forty blocks follow each bad tilt, so a gain or state that had become NaN or infinite would
  // have time to spread into the output.
  for (float tilt : {std::nanf(""), INFINITY, -INFINITY, 1e30f}) {
    TiltFilter t;
    t.reset(48000.0f, 128);
    std::vector<float> l = dsp_testkit::sine(128 * 40, 0.01), r = l;
    run(t, l, r, tilt);
    for (size_t i = 0; i < l.size(); ++i) ASSERT_TRUE(std::isfinite(l[i]) && std::isfinite(r[i])) << tilt << " " << i;
  }
}

TEST(TiltFilter, ReleasedOrEmptyFilterTakesEmptyBlocks) {
  TiltFilter t;
  t.reset(48000.0f, 0);
  // Null pointers go with zero frames here, both for a filter reset to a longest block of 0 and
  // for one already released.
  t.process(nullptr, nullptr, 3.0f, 0);
  t.reset(48000.0f, 16);
  t.release();
  t.process(nullptr, nullptr, 3.0f, 0);
}

TEST(TiltFilterDeathTest, BlockLongerThanTheResetIsFatal) {
  TiltFilter t;
  t.reset(48000.0f, 16);
  // The arrays do hold 32 frames, so the length check against reset's 16 is what has to stop the
  // call, not the end of the buffers.
  float l[32] = {}, r[32] = {};
  EXPECT_GUARDED(t.process(l, r, 1.0f, 32), "maxFrames");
}

// An infinite sample poisons the low-pass state; the next block starts again from silence.
TEST(TiltFilter, AnOverflowedStateClearsItself) {
  TiltFilter t;
  t.reset(48000.0f, 128);
  std::vector<float> l = dsp_testkit::sine(128, 0.01), r = l;
  // Each channel gets its own infinity at a different frame, so both states must recover. Feedback
  // would keep an infinite state infinite for good. The output of this block is left unchecked;
  // the four after it must be finite.
  l[50] = INFINITY;
  r[60] = -INFINITY;
  t.process(l.data(), r.data(), 6.0f, 128);
  for (int block = 0; block < 4; ++block) {
    std::vector<float> a = dsp_testkit::sine(128, 0.01), b = a;
    t.process(a.data(), b.data(), 6.0f, 128);
    for (size_t i = 0; i < a.size(); ++i) ASSERT_TRUE(std::isfinite(a[i]) && std::isfinite(b[i])) << block << " " << i;
  }
}

}  // namespace
}  // namespace halverd

namespace halverd {
namespace {

// The pair call against two separate calls, bit for bit: a tilt that moves and holds,
// blocks of 0 .. 96 frames, a NaN tilt, channels driven into overflow and to infinity,
// pairs whose glides part (another rate, or either fed an extra block), which fall back
// until the glides meet again, and pairs whose roles swap.
TEST(TiltFilter, PairGivesTheBitsOfSeparateCalls) {
  enum Parting { kAlike, kOtherRate, kExtraBlock, kLeaderExtraBlock, kSwapped };
  for (Parting parting : {kAlike, kOtherRate, kExtraBlock, kLeaderExtraBlock, kSwapped}) {
    // Each filter of the pair has a twin that is fed the same blocks through process, so after
    // every block the two must agree to the last bit.
    TiltFilter pair[2], alone[2];
    for (int k = 0; k < 2; ++k) {
      const float rate = parting == kOtherRate && k == 1 ? 44100.0f : 48000.0f;
      pair[k].reset(rate, 96);
      alone[k].reset(rate, 96);
    }
    std::mt19937 rng{uint32_t(parting) + 5};
    std::uniform_int_distribution<int32_t> length(0, 96);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    float tilt = 3.0f;
    for (int32_t block = 0; block < 300; ++block) {
      // The thirty held blocks average 48 frames, about 1440 frames or 30 ms at 48 kHz, which is
      // longer than the 20 ms glide.
      if (block % 40 < 10) tilt = 12.0f * u(rng);  // moves for ten blocks, then holds
      const float blockTilt = block == 150 ? std::numeric_limits<float>::quiet_NaN() : tilt;
      const int32_t frames = length(rng);
      std::vector<float> io[2][2];
      for (auto& panner : io)
        for (auto& channel : panner)
          for (int32_t i = 0; i < frames; ++i)
            channel.push_back(block == 200 && i == 0 ? 3e38f : block == 220 && i == 1 ? INFINITY : u(rng));
      std::vector<float> expected[2][2] = {{io[0][0], io[0][1]}, {io[1][0], io[1][1]}};
      if ((parting == kExtraBlock || parting == kLeaderExtraBlock) && block == 100) {
        const int k = parting == kExtraBlock ? 1 : 0;
        // The twin gets the extra block too, so it remains a valid reference. Only the glides of
        // the pair's two filters move apart.
        for (TiltFilter* t : {&pair[k], &alone[k]}) {
          std::vector<float> l(7, 0.5f), r(7, -0.5f);
          t->process(l.data(), r.data(), -7.0f, 7);
        }
      }
      // From block 120 the second filter is passed first. The expected blocks stay indexed by
      // filter, so the result may not depend on which one leads.
      const int lead = parting == kSwapped && block >= 120 ? 1 : 0;
      TiltFilter::processPair(pair[lead], io[lead][0].data(), io[lead][1].data(), pair[1 - lead],
                              io[1 - lead][0].data(), io[1 - lead][1].data(), blockTilt, frames);
      for (int k = 0; k < 2; ++k) alone[k].process(expected[k][0].data(), expected[k][1].data(), blockTilt, frames);
      for (int k = 0; k < 2; ++k)
        for (int c = 0; c < 2; ++c)
          for (int32_t i = 0; i < frames; ++i)
            ASSERT_EQ(std::bit_cast<uint32_t>(io[k][c][size_t(i)]), std::bit_cast<uint32_t>(expected[k][c][size_t(i)]))
                << "parting " << parting << " block " << block << " filter " << k << " channel " << c << " frame " << i;
    }
  }
}

// The filter against its plain form: two SnappingSmoothers stepped one sample at a time
// and the one-pole per channel, bit for bit, while the tilt moves every block, holds until
// the gains land on their targets, and jumps, in blocks of 0 .. 40 frames.
TEST(TiltFilter, GivesTheBitsOfTwoSnappingSmoothersAndTheOnePole) {
  vexel::FPControl ftz;
  const float rate = 48000.0f;
  TiltFilter filter;
  filter.reset(rate, 40);
  tolvar::dsp::SnappingSmoother lowGlide, highGlide;
  lowGlide.reset(0.0f, 0.02f, rate);
  highGlide.reset(0.0f, 0.02f, rate);
  double lp[2] = {0.0, 0.0};
  std::mt19937 rng{17};
  std::uniform_int_distribution<int32_t> length(0, 40);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  float tilt = 4.0f;
  for (int32_t block = 0; block < 3000; ++block) {
    if (block % 1000 < 30) tilt = 12.0f * u(rng);  // moves, then holds long enough to land
    // One block in seven has a single frame. Block 0 is among them, so it is not skipped as empty
    // and the jumpTo calls below do run.
    const int32_t frames = block % 7 == 0 ? 1 : length(rng);
    std::vector<float> io[2];
    for (auto& channel : io)
      for (int32_t i = 0; i < frames; ++i) channel.push_back(u(rng));
    std::vector<float> expected[2] = {io[0], io[1]};
    filter.process(io[0].data(), io[1].data(), tilt, frames);
    // An empty block must not advance the glides or the low-pass, so the model skips it before
    // looking at its tilt.
    if (frames <= 0) continue;
    const float low = tilt > 0.0f ? -5.0f * tilt : -tilt, high = tilt > 0.0f ? tilt : 5.0f * tilt;
    // The glides carry the gain minus one, so 0 means flat: a low of -30 gives expm1(-1.50515) =
    // -0.778, a gain of 0.222.
    const float lowTarget = float(tolvar::dsp::ieee::expm1(double(low * 0.050171666f)));
    const float highTarget = float(tolvar::dsp::ieee::expm1(double(high * 0.050171666f)));
    if (block == 0) lowGlide.jumpTo(lowTarget), highGlide.jumpTo(highTarget);
    for (int32_t i = 0; i < frames; ++i) {
      const double lowGain = double(lowGlide.step(lowTarget)), highGain = double(highGlide.step(highTarget));
      for (int c = 0; c < 2; ++c) {
        const double x = double(expected[c][size_t(i)]);
        lp[c] = filter.feedbackCoefficient() * lp[c] + filter.inputCoefficient() * x;
        // Adding and subtracting 1e-10 rounds away a state far smaller than a double near 1e-10
        // can resolve, so a decaying tail becomes exactly zero instead of denormal. Both steps
        // must stay, in this order, or the bits differ.
        lp[c] += 1e-10;
        lp[c] -= 1e-10;
        // Equals (1 + highGain) * (x - lp) + (1 + lowGain) * lp, but the grouping decides the
        // rounding, so rearranging the terms would break the bit comparison.
        expected[c][size_t(i)] = float(((x - lp[c]) * highGain) + ((lowGain * lp[c]) + x));
      }
    }
    for (int c = 0; c < 2; ++c)
      for (int32_t i = 0; i < frames; ++i)
        ASSERT_EQ(std::bit_cast<uint32_t>(io[c][size_t(i)]), std::bit_cast<uint32_t>(expected[c][size_t(i)]))
            << "block " << block << " channel " << c << " frame " << i;
  }
  // Exact equality holds because the smoother lands on its target during the last 970 held blocks
  // instead of merely coming close.
  EXPECT_EQ(lowGlide.value(), float(tolvar::dsp::ieee::expm1(double((tilt > 0.0f ? -5.0f * tilt : -tilt) * 0.050171666f))));
}

}  // namespace
}  // namespace halverd
