#include "halverd/psypan.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "dsp_testkit/signal.h"
#include "dsp_testkit/spectrum.h"
#include "vexel/core/fpcontrol.h"
#include "vexel/core/guard_testing.h"

namespace halverd {
namespace {

using dsp_testkit::kPi;

struct Cues {
  float pan = 0.0f, delay = 1.0f, spectral = 1.0f, level = 1.0f, gain = 1.0f;
};

// Pans left/right in 128-frame chunks with fixed cues.
void run(PsyPan& p, std::vector<float>& left, std::vector<float>& right, const Cues& c) {
  for (size_t at = 0; at < left.size(); at += 128) {
    int n = int(std::min<size_t>(128, left.size() - at));
    p.process(left.data() + at, right.data() + at, c.pan, c.delay, c.spectral, c.level, c.gain, n);
  }
}

std::vector<float> noise(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::vector<float> x(n);
  for (float& v : x) v = u(rng);
  return x;
}

TEST(PsyPan, CentreSettlesToTheInputDelayedByThreeSamplesTimesTheGain) {
  for (float gain : {1.0f, 0.8f, 0.031622775f}) {
    PsyPan p;
    p.reset(48000.0f, 128);
    std::vector<float> inL = noise(48000, 1), inR = noise(48000, 2);
    std::vector<float> l = inL, r = inR;
    run(p, l, r, {0.0f, 1.0f, 1.0f, 1.0f, gain});
    for (size_t i = 24000; i < l.size(); ++i) {
      ASSERT_EQ(l[i], inL[i - 3] * gain) << gain << " " << i;
      ASSERT_EQ(r[i], inR[i - 3] * gain) << gain << " " << i;
    }
  }
}

TEST(PsyPan, DelayTargetsForAHardPan) {
  PsyPan p;
  p.reset(48000.0f, 128);
  PsyPan::DelayTargets t = p.delayTargets(1.0f, 1.0f);
  EXPECT_EQ(t.left, 37.0f);
  EXPECT_EQ(t.right, 3.0f);
  t = p.delayTargets(-1.0f, 1.0f);
  EXPECT_EQ(t.left, 3.0f);
  EXPECT_EQ(t.right, 37.0f);
  t = p.delayTargets(0.0f, 2.0f);
  EXPECT_EQ(t.left, 3.0f);
  EXPECT_EQ(t.right, 3.0f);
}

// Near the centre the targets are the latency alone: across that stretch and beyond, at
// several rates and delay amounts, they follow the law worked out here with the library's
// sine in the law's single-precision steps.
TEST(PsyPan, DelayTargetsAcrossTheCentreFollowTheLaw) {
  for (float rate : {22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f}) {
    PsyPan p;
    p.reset(rate, 16);
    for (float amount : {0.0f, 0.5f, 1.0f, 2.0f, 4.0f})
      for (int32_t k = -6000; k <= 6000; ++k) {
        const float pan = float(k) * 1e-5f;
        const float itd = float(double(amount) * (std::sin(1.5707963267948966 * double(pan)) * 0.0007));
        const float dL = rate * (0.5f * itd), dR = rate * (-0.5f * itd);
        const float m = dR < dL ? dR : dL;
        const PsyPan::DelayTargets t = p.delayTargets(pan, amount);
        ASSERT_EQ(t.left, float(int32_t(dL + 0.5f - m) + 3)) << rate << " " << amount << " " << pan;
        ASSERT_EQ(t.right, float(int32_t(dR + 0.5f - m) + 3)) << rate << " " << amount << " " << pan;
      }
  }
}

// The same mono noise into both ears; the lag of each ear is found by cross-correlation.
TEST(PsyPan, MeasuredInterauralDelayAtCommonRates) {
  struct Case {
    float sampleRate, pan;
    int farEarLag;  // the near ear waits the 3-sample latency
  };
  const Case cases[] = {
      {44100.0f, 1.0f, 34},   {48000.0f, 1.0f, 37},   {96000.0f, 1.0f, 70},    {192000.0f, 1.0f, 137},
      {44100.0f, -1.0f, 34},  {48000.0f, 0.5f, 27},   {96000.0f, -0.5f, 51},   {192000.0f, 0.5f, 98},
      {48000.0f, 1.7f, 37},  // the delays use the pan limited to [-1, 1]
  };
  for (const Case& c : cases) {
    PsyPan p;
    p.reset(c.sampleRate, 128);
    const size_t settle = size_t(c.sampleRate * 0.25f) / 128 * 128;
    std::vector<float> in = noise(settle + 8192, 9);
    std::vector<float> l = in, r = in;
    run(p, l, r, {c.pan, 1.0f, 0.0f, 0.0f, 1.0f});
    std::vector<float> tail(in.begin() + long(settle), in.end());
    std::vector<float> tailL(l.begin() + long(settle), l.end()), tailR(r.begin() + long(settle), r.end());
    int lagL = dsp_testkit::crossCorrelationLag(tail, tailL, 200);
    int lagR = dsp_testkit::crossCorrelationLag(tail, tailR, 200);
    int expectedL = c.pan > 0 ? c.farEarLag : 3;
    int expectedR = c.pan > 0 ? 3 : c.farEarLag;
    EXPECT_EQ(lagL, expectedL) << c.sampleRate << " pan " << c.pan;
    EXPECT_EQ(lagR, expectedR) << c.sampleRate << " pan " << c.pan;
    // Whole-sample targets read with no interpolation: an exact copy.
    for (size_t i = 0; i < 1000; ++i) ASSERT_EQ(tailL[i + 200], tail[i + 200 - size_t(lagL)]);
    // Also the amount of delay follows round(0.0007 sin(pi pan / 2) fs) samples.
    double pc = std::max(-1.0, std::min(1.0, double(c.pan)));
    EXPECT_EQ(std::abs(lagL - lagR), int(std::floor(0.0007 * std::fabs(std::sin(kPi * pc / 2)) * c.sampleRate + 0.5)));
  }
}

// Level of each ear against the designed law, from RMS over a settled stretch.
TEST(PsyPan, MeasuredLevelLawWithin002Db) {
  auto law = [](double pan, double amount, double side) {
    double e = std::pow(10.0, 4.1 * amount / 20.0), g = std::sqrt(2.0) / (e - 1 + std::sqrt(2.0));
    double s = (1 - g) * std::sqrt(2.0);
    return std::cos((std::max(-1.0, std::min(1.0, pan)) + side) * kPi / 4) * s + g;
  };
  for (float amount : {0.0f, 1.0f, 2.0f}) {
    for (float pan : {-1.0f, -0.5f, 0.0f, 0.3f, 1.0f, 2.0f}) {
      for (float gain : {1.0f, 0.5f}) {
        PsyPan p;
        p.reset(48000.0f, 128);
        std::vector<float> in = dsp_testkit::sine(48000, 1000.0 / 48000.0);
        std::vector<float> l = in, r = in;
        run(p, l, r, {pan, 0.0f, 0.0f, amount, gain});
        double ref = dsp_testkit::rms(in.data() + 24000, 23000);
        double dbL = dsp_testkit::gainToDb(dsp_testkit::rms(l.data() + 24003, 23000) / ref);
        double dbR = dsp_testkit::gainToDb(dsp_testkit::rms(r.data() + 24003, 23000) / ref);
        EXPECT_NEAR(dbL, dsp_testkit::gainToDb(law(pan, amount, 1) * gain), 0.02) << pan << " " << amount;
        EXPECT_NEAR(dbR, dsp_testkit::gainToDb(law(pan, amount, -1) * gain), 0.02) << pan << " " << amount;
        if (pan == 1.0f && amount == 1.0f && gain == 1.0f) {
          EXPECT_NEAR(dbL, dsp_testkit::gainToDb(0.700988), 0.02);
          EXPECT_NEAR(dbR, dsp_testkit::gainToDb(1.123855), 0.02);
        }
      }
    }
  }
}

TEST(PsyPan, MeasuredHeadShadowShelves) {
  vexel::FPControl ftz;
  struct Case {
    float sampleRate, pan, spectral;
    double leftDb, rightDb;  // at Nyquist; 0 dB at DC
  };
  const Case cases[] = {
      {48000.0f, 1.0f, 1.0f, -12.07, 3.221},  {48000.0f, -2.0f, 1.0f, 6.442, -24.14},
      {44100.0f, -1.0f, 1.0f, 3.221, -12.07}, {96000.0f, 0.5f, 2.0f, -12.07, 3.221},
      {48000.0f, 0.7f, 0.0f, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    PsyPan p;
    p.reset(c.sampleRate, 128);
    std::vector<float> settleL(size_t(c.sampleRate) / 128 * 128, 0.0f), settleR = settleL;
    Cues cues = {c.pan, 1.0f, c.spectral, 0.0f, 1.0f};
    run(p, settleL, settleR, cues);
    std::vector<float> l(1 << 14, 0.0f), r(1 << 14, 0.0f);
    l[0] = r[0] = 1.0f;
    run(p, l, r, cues);
    EXPECT_NEAR(dsp_testkit::singleBinDft(l, 0.5).magnitudeDb(), c.leftDb, 0.02) << c.sampleRate << " " << c.pan;
    EXPECT_NEAR(dsp_testkit::singleBinDft(r, 0.5).magnitudeDb(), c.rightDb, 0.02) << c.sampleRate << " " << c.pan;
    EXPECT_NEAR(dsp_testkit::singleBinDft(l, 0.0).magnitudeDb(), 0.0, 0.02);
    EXPECT_NEAR(dsp_testkit::singleBinDft(r, 0.0).magnitudeDb(), 0.0, 0.02);
    // Half way up the shelf near its 4032 Hz centre.
    double mid = dsp_testkit::singleBinDft(l, 4032.0 / c.sampleRate).magnitudeDb();
    EXPECT_NEAR(mid, c.leftDb / 2, std::fabs(c.leftDb) * 0.2 + 0.01);
  }
}

// At 8 kHz the 4032 Hz shelf would lie above Nyquist; the design is held below it.
TEST(PsyPan, HeadShadowStaysStableAtLowRates) {
  for (float rate : {8000.0f, 8063.0f, 11025.0f}) {
    PsyPan p;
    p.reset(rate, 128);
    for (float gainDb : {-24.14f, -12.07f, 6.442f}) {
      tolvar::dsp::BiquadSection left, right;
      p.shelfDesigns(gainDb, -gainDb, left, right);
      // Poles inside the unit circle: |a2| < 1 and |a1| < 1 + a2.
      for (const tolvar::dsp::BiquadSection& s : {left, right}) {
        EXPECT_LT(std::fabs(s.a2), 1.0) << rate << " " << gainDb;
        EXPECT_LT(std::fabs(s.a1), 1.0 + s.a2) << rate << " " << gainDb;
      }
    }
    std::vector<float> l = noise(size_t(rate), 4), r = noise(size_t(rate), 5);
    for (float pan : {1.0f, -2.0f}) {
      run(p, l, r, {pan, 1.0f, 2.0f, 1.0f, 1.0f});
      for (size_t i = 0; i < l.size(); ++i) ASSERT_TRUE(std::fabs(l[i]) < 16.0f && std::fabs(r[i]) < 16.0f) << rate << " " << i;
    }
  }
}

// The first block after a reset is placed where later ones are: no glide from 2 samples
// of delay and half gain. A second reset starts afresh.
TEST(PsyPan, FirstBlockStartsAtItsTargets) {
  PsyPan p;
  for (int pass = 0; pass < 2; ++pass) {
    p.reset(48000.0f, 128);
    std::vector<float> l(128, 0.0f), r(128, 0.0f);
    l[60] = r[60] = 1.0f;
    p.process(l.data(), r.data(), 0.0f, 1.0f, 1.0f, 1.0f, 0.25f, 128);
    for (size_t i = 0; i < l.size(); ++i) {
      ASSERT_EQ(l[i], i == 63 ? 0.25f : 0.0f) << pass << " " << i;
      ASSERT_EQ(r[i], i == 63 ? 0.25f : 0.0f) << pass << " " << i;
    }
    std::vector<float> quiet(128, 0.0f), hard = quiet;
    p.process(quiet.data(), hard.data(), 1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 128);  // then a hard pan
  }
}

// NaN or infinite cues, absurd rates: output stays finite where the rate is, and no read
// ever leaves the rings (the sanitizer builds check the latter).
TEST(PsyPan, NonFiniteCuesGiveFiniteOutputAndInBoundsReads) {
  const float bad[] = {std::nanf(""), INFINITY, -INFINITY, 1e30f, -1e30f, 0.0f, 1.0f};
  std::mt19937 rng(17);
  PsyPan p;
  p.reset(48000.0f, 128);
  for (int block = 0; block < 3000; ++block) {
    auto pick = [&] { return bad[rng() % 7]; };
    std::vector<float> l = noise(128, uint32_t(block)), r = l;
    p.process(l.data(), r.data(), pick(), pick(), pick(), pick(), pick(), 128);
    for (int i = 0; i < 128; ++i) ASSERT_TRUE(std::isfinite(l[size_t(i)]) && std::isfinite(r[size_t(i)])) << block;
  }
  for (float rate : {10.0f, 1.0f, std::nanf(""), 768000.0f}) {
    PsyPan q;
    q.reset(rate, 64);
    std::vector<float> l = noise(64 * 8, 3), r = l;
    for (size_t at = 0; at < l.size(); at += 64) q.process(l.data() + at, r.data() + at, 1.0f, 2.0f, 1.0f, 1.0f, 1.0f, 64);
  }
}

TEST(PsyPan, EmptyPannerTakesEmptyBlocks) {
  PsyPan p;
  p.reset(48000.0f, 0);
  p.process(nullptr, nullptr, 0.5f, 1.0f, 1.0f, 1.0f, 1.0f, 0);
  EXPECT_EQ(p.ringCapacity(), 7680);
}

TEST(PsyPanDeathTest, NegativeRateAndOverlongBlocksAreFatal) {
  EXPECT_DEATH(
      {
        PsyPan p;
        p.reset(-48000.0f, 128);
      },
      "negative ring capacity");
  auto overlong = [] {
    PsyPan p;
    p.reset(48000.0f, 32);
    std::vector<float> l(64), r(64);
    p.process(l.data(), r.data(), 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 64);
  };
  EXPECT_GUARDED(overlong(), "maxFrames");
}

}  // namespace
}  // namespace halverd

namespace halverd {
namespace {

// The pair call against two separate calls, bit for bit: a source that moves and holds
// (gliding and settled delays), blocks of 0 .. 96 frames in twos, different gains, a NaN pan,
// and pairs whose states part (one panner reset at another rate, or either fed one more
// block), which must fall back to the separate calls and pair again after a reset of
// both, or whose roles swap.
TEST(PsyPan, PairGivesTheBitsOfSeparateCalls) {
  // kSameGain: the engine's case, where the second panner takes the first's level targets.
  enum Parting { kAlike, kSameGain, kOtherRate, kExtraBlock, kLeaderExtraBlock, kSwapped };
  for (Parting parting : {kAlike, kSameGain, kOtherRate, kExtraBlock, kLeaderExtraBlock, kSwapped}) {
    PsyPan pair[2], alone[2];
    for (int k = 0; k < 2; ++k) {
      const float rate = parting == kOtherRate && k == 1 ? 44100.0f : 48000.0f;
      pair[k].reset(rate, 96);
      alone[k].reset(rate, 96);
    }
    std::mt19937 rng{uint32_t(parting) + 11};
    std::uniform_int_distribution<int32_t> length(0, 96);
    std::uniform_real_distribution<float> u(-1.2f, 1.2f);
    float pan = 0.3f;
    int32_t frames = 0;
    for (int32_t block = 0; block < 300; ++block) {
      if (block % 40 < 10) pan = u(rng);  // moves for ten blocks, then holds
      const float blockPan = block == 150 ? std::numeric_limits<float>::quiet_NaN() : pan;
      if (block % 2 == 0) frames = length(rng);  // two blocks of each length, as hosts repeat theirs
      std::vector<float> io[2][2];
      for (int k = 0; k < 2; ++k)
        for (int c = 0; c < 2; ++c) io[k][c] = noise(size_t(frames), uint32_t(block * 4 + k * 2 + c));
      std::vector<float> expected[2][2] = {{io[0][0], io[0][1]}, {io[1][0], io[1][1]}};
      const bool extra = parting == kExtraBlock || parting == kLeaderExtraBlock;
      if (extra && block == 100) {
        const int k = parting == kExtraBlock ? 1 : 0;
        for (PsyPan* p : {&pair[k], &alone[k]}) {
          std::vector<float> l = noise(7, 1), r = noise(7, 2);
          p->process(l.data(), r.data(), blockPan, 1.0f, 1.0f, 1.0f, 1.0f, 7);
        }
      }
      if (extra && block == 200)
        for (PsyPan* p : {&pair[0], &pair[1], &alone[0], &alone[1]}) p->reset(48000.0f, 96);
      const float gains[2] = {0.8f, parting == kSameGain ? 0.8f : 0.35f};
      const int lead = parting == kSwapped && block >= 120 ? 1 : 0;
      PsyPan::processPair(pair[lead], io[lead][0].data(), io[lead][1].data(), gains[lead], pair[1 - lead],
                          io[1 - lead][0].data(), io[1 - lead][1].data(), gains[1 - lead], blockPan, 1.5f, 1.0f, 0.7f,
                          frames);
      for (int k = 0; k < 2; ++k)
        alone[k].process(expected[k][0].data(), expected[k][1].data(), blockPan, 1.5f, 1.0f, 0.7f, gains[k], frames);
      for (int k = 0; k < 2; ++k)
        for (int c = 0; c < 2; ++c)
          for (int32_t i = 0; i < frames; ++i)
            ASSERT_EQ(std::bit_cast<uint32_t>(io[k][c][size_t(i)]), std::bit_cast<uint32_t>(expected[k][c][size_t(i)]))
                << "parting " << parting << " block " << block << " panner " << k << " channel " << c << " frame " << i;
    }
  }
}

}  // namespace
}  // namespace halverd

namespace halverd {
namespace {

// Long and short blocks give the same bits, signed zeros included, for a source that
// moves (six-tap reads) and then holds (a settled delay reads whole samples as copies).
TEST(PsyPan, LongAndShortBlocksGiveTheSameBits) {
  std::vector<float> input[2] = {noise(48000, 21), noise(48000, 22)};
  for (size_t i = 0; i < input[0].size(); i += 97) input[0][i] = -0.0f, input[1][i] = 0.0f;
  std::vector<float> output[2][2] = {{input[0], input[1]}, {input[0], input[1]}};
  PsyPan longBlocks, shortBlocks;
  longBlocks.reset(48000.0f, 64);
  shortBlocks.reset(48000.0f, 64);
  auto panAt = [](size_t frame) { return frame < 12000 ? float(frame) / 12000.0f - 0.5f : 0.5f; };
  for (size_t at = 0; at < input[0].size(); at += 64)
    longBlocks.process(output[0][0].data() + at, output[0][1].data() + at, panAt(at), 1.0f, 1.0f, 1.0f, 0.9f, 64);
  for (size_t at = 0; at < input[0].size(); at += 64)
    for (size_t part = 0; part < 64; part += 3) {
      const int32_t frames = int32_t(std::min<size_t>(3, 64 - part));
      shortBlocks.process(output[1][0].data() + at + part, output[1][1].data() + at + part, panAt(at), 1.0f, 1.0f,
                          1.0f, 0.9f, frames);
    }
  for (int c = 0; c < 2; ++c)
    for (size_t i = 30000; i < input[0].size(); ++i)  // the delays have landed by then
      ASSERT_EQ(std::bit_cast<uint32_t>(output[0][c][i]), std::bit_cast<uint32_t>(output[1][c][i]))
          << "channel " << c << " frame " << i;
}

}  // namespace
}  // namespace halverd
