/*
 * Drives a stereo early diffuser and a nested all-pass with impulses, noise and silence, then
 * judges what comes out. For the diffuser, leftImpulse builds the input and run pushes it through
 * in place, in chunks no longer than the limit given to reset; silence, centroid, energy and exact
 * equality serve as measures. The all-pass is stepped sample by sample, and its paired block form
 * is held to the same bits. Each object is reset before its first audio, since that call sets the
 * sample rate and the limits later calls are held to.
 */
#include "halverd/early.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <vector>

#include "dsp_testkit/decay.h"
#include "dsp_testkit/signal.h"
#include "dsp_testkit/spectrum.h"
#include "vexel/core/guard_testing.h"

namespace halverd {
namespace {

constexpr float kRate = 48000.0f;
constexpr int kMaxFrames = 128;

// Both channels must have the same length: run takes its offsets and frame counts from the left
// one alone.
struct Stereo {
  std::vector<float> left, right;
};

// Runs both channels through the diffuser in chunks.
Stereo run(EarlyDiffuser& d, Stereo in, float roomSize, float earlyGain, int chunk = kMaxFrames) {
  // The last chunk is whatever remains: 3000 samples make 23 chunks of 128 and one of 56. The
  // input was passed by value, so processing in place leaves the caller's signal intact.
  for (size_t at = 0; at < in.left.size(); at += size_t(chunk)) {
    int frames = int(std::min(in.left.size() - at, size_t(chunk)));
    d.process(in.left.data() + at, in.right.data() + at, frames, roomSize, earlyGain);
  }
  return in;
}

// The length must be at least 1, because the first sample is written unconditionally.
Stereo leftImpulse(size_t length) {
  Stereo s{std::vector<float>(length, 0.0f), std::vector<float>(length, 0.0f)};
  s.left[0] = 1.0f;
  return s;
}

TEST(EarlyDiffuser, LeftImpulseLeavesTheRightSilent) {
  EarlyDiffuser d;
  d.reset(kRate, 1.5f, kMaxFrames);
  Stereo out = run(d, leftImpulse(8192), 1.0f, 1.36f);
  // The comparison is exact, so even the faintest leak between the channels fails. The level check
  // on the left rules out passing with a diffuser that outputs nothing at all.
  for (float v : out.right) ASSERT_EQ(v, 0.0f);
  EXPECT_GT(dsp_testkit::rms(out.left.data(), out.left.size()), 0.0);
}

TEST(EarlyDiffuser, ZeroGainIsADelayOfTheThreeLevels) {
  for (float roomSize : {0.2f, 1.0f, 1.5f}) {
    EarlyDiffuser d;
    d.reset(kRate, 1.5f, kMaxFrames);
    Stereo out = run(d, leftImpulse(4096), roomSize, 0.0f);
    // Sum of the three levels' delays; the innermost one swept by at most 0.6525 %.
    double nominal = (0.005232 + 0.003968 + 0.00688) * roomSize * kRate;
    // At room size 1 the nominal delay is 0.01608 s, or 771.84 samples, and the sweep adds or
    // takes at most about 2.15 samples.
    double sweep = 0.00688 * 0.006525 * roomSize * kRate;
    double sum = 0, centroid = 0;
    for (size_t i = 0; i < out.left.size(); ++i) {
      sum += out.left[i];
      centroid += double(i) * out.left[i];
    }
    // A fractional delay spreads the impulse over neighbouring samples, so its position is read as
    // their weighted mean: weights 0.632 at sample 154 and 0.368 at 155 give 154.368.
    centroid /= sum;
    // Interpolators pass DC unchanged; the sweep moves a little of it in time.
    EXPECT_NEAR(sum, 1.0, 5e-3) << roomSize;
    EXPECT_NEAR(centroid, nominal, sweep + 1.5) << roomSize;
  }
}

TEST(EarlyDiffuser, DiffusionKeepsTheEnergy) {
  EarlyDiffuser d;
  d.reset(kRate, 1.5f, kMaxFrames);
  // The response is followed for 32768 samples so that the recirculating tail has died away before
  // its energy is summed. Each channel starts with energy 1, and the 2 % tolerance leaves room for
  // the swept delay, which is not exactly lossless.
  Stereo in = leftImpulse(1 << 15);
  in.right[0] = 1.0f;
  Stereo out = run(d, in, 1.0f, 1.4f);
  for (const std::vector<float>* ch : {&out.left, &out.right}) {
    double energy = 0;
    for (float v : *ch) energy += double(v) * v;
    EXPECT_NEAR(energy, 1.0, 0.02);
  }
}

// With fixed delays the nested lattices are an exact all-pass.
TEST(NestedAllpass, FixedDelaysGiveAFlatMagnitude) {
  NestedAllpass ap;
  // The second argument bounds the delays in seconds; the longest one used below is 5.13 ms.
  ap.reset(kRate, 0.01f);
  std::vector<float> ir(1 << 15, 0.0f);
  for (size_t i = 0; i < ir.size(); ++i) {
    float x = i == 0 ? 1.0f : 0.0f;
    ir[i] = ap.step(x, 0.00321f, 0.00277f, 0.00513f, 0.4f, -0.45f, 0.6f);
  }
  std::vector<std::complex<double>> spectrum = dsp_testkit::paddedSpectrum(ir);
  // The impulse response is real, so the upper half of the spectrum mirrors the lower; bins up to
  // and including the middle one suffice. A failure prints the bin's frequency in Hz.
  for (size_t k = 0; k <= spectrum.size() / 2; ++k) {
    ASSERT_NEAR(20.0 * std::log10(std::abs(spectrum[k])), 0.0, 0.01) << double(k) * kRate / double(spectrum.size());
  }
}

// Two channels side by side give each channel's own steps bit for bit, with swept
// innermost delays that differ between the channels and every gain non-zero; with
// delays longer than a chunk's stretch of frames, and with delays of a few samples.
TEST(NestedAllpass, TwoSideBySideGiveTheBitsOfSeparateSteps) {
  struct Delays {
    float middle, outer, inner;  // seconds; the innermost swept by 30 %
  };
  // At 48 kHz the first set has middle and outer delays of about 133 and 246 samples, both longer
  // than the largest chunk. The second has 4.8 and 7.2, with the innermost sweeping between about
  // 3.0 and 5.6, so a chunk soon reads back what it has just written.
  for (const Delays d : {Delays{0.00277f, 0.00513f, 0.00321f}, Delays{0.0001f, 0.00015f, 0.00009f}}) {
    NestedAllpass pair[2], single[2];
    for (NestedAllpass* ap : {&pair[0], &pair[1], &single[0], &single[1]}) ap->reset(kRate, 0.01f);
    const float g3 = 0.3f, g2 = -0.45f, g1 = 0.6f;
    const AllpassDelay::Tap tap2 = single[0].level(1).tapAt(d.middle);
    const AllpassDelay::Tap tap1 = single[0].level(0).tapAt(d.outer);
    uint32_t seed = 3;
    for (int chunk = 0; chunk < 40; ++chunk) {
      // Sizes run 1, 38, 75, 112, 1, 58 and so on, and the modulo keeps them within 1 to 128.
      const int frames = chunk % 5 == 4 ? 1 : 1 + (chunk * 37) % kMaxFrames;  // 1-frame calls too
      float in[2][kMaxFrames], inner[2][kMaxFrames], expected[2][kMaxFrames];
      for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < 2; ++c) {
          // Unsigned arithmetic wraps by definition, so the noise repeats exactly from run to run.
          // The last ten chunks are silent instead, which compares the decaying tails as well.
          seed = seed * 1664525u + 1013904223u;
          in[c][i] = chunk >= 30 ? 0.0f : float(int32_t(seed)) / 2147483648.0f;
          const double phase = 0.001 * double(chunk * kMaxFrames + i) + (c ? 1.0 : 0.0);
          inner[c][i] = float(double(d.inner) * (1.0 + 0.3 * std::sin(phase)));
          // The reference must be computed before processTwo runs, because that call overwrites
          // the input arrays with its output.
          expected[c][i] = single[c].step(in[c][i], single[c].level(2).tapAt(inner[c][i]), tap2, tap1, g3, g2, g1);
        }
      }
      NestedAllpass::processTwo(pair[0], pair[1], in[0], in[1], inner[0], inner[1], tap2, tap1, g3, g2, g1, frames);
      // Comparing bit patterns is stricter than comparing floats, which would accept 0.0 and -0.0
      // as equal.
      for (int c = 0; c < 2; ++c)
        for (int i = 0; i < frames; ++i)
          ASSERT_EQ(std::bit_cast<uint32_t>(in[c][i]), std::bit_cast<uint32_t>(expected[c][i]))
              << d.inner << " chunk " << chunk << " channel " << c;
    }
  }
}

TEST(EarlyDiffuser, RotorKeepsUnitRadiusAndItsRate) {
  EarlyDiffuser d;
  d.reset(kRate, 1.5f, kMaxFrames);
  std::vector<float> l(kMaxFrames, 0.0f), r(kMaxFrames, 0.0f);
  const int calls = 20000;  // about 53 s of audio
  for (int c = 0; c < calls; ++c) {
    d.process(l.data(), r.data(), c % 2 ? kMaxFrames : 77, 1.0f, 1.2f);
    ASSERT_NEAR(std::hypot(d.rotorX(), d.rotorY()), 1.0, 1e-6);
  }
  // Half the calls carry 77 frames and half 128, which makes 10000 * 205 = 2,050,000 frames.
  double frames = double(calls / 2) * (kMaxFrames + 77);
  // That is about 94.753 turns, which remainder folds to about -0.247 turn, the same range atan2
  // answers in. The difference below is folded too, so that angles just either side of half a turn
  // count as close.
  double expected = std::remainder(2.0 * std::numbers::pi * 2.2186 * frames / kRate, 2.0 * std::numbers::pi);
  double phase = std::atan2(d.rotorY(), d.rotorX());
  EXPECT_NEAR(std::remainder(phase - expected, 2.0 * std::numbers::pi), 0.0, 0.01);
  d.process(l.data(), r.data(), 0, 1.0f, 1.2f);  // an empty call only renormalises
  EXPECT_NEAR(std::atan2(d.rotorY(), d.rotorX()), phase, 1e-6);
}

TEST(EarlyDiffuser, LinesHoldTheLongestSweptDelay) {
  EarlyDiffuser d;
  d.reset(kRate, 1.5f, kMaxFrames);
  for (int c = 0; c < 2; ++c) {
    for (int level = 0; level < 3; ++level) {
      // The innermost delay at room size 1.5 is 495.36 samples, and its sweep takes it to about
      // 498.6, just inside the 500.
      EXPECT_EQ(d.channel(c).level(level).line.capacity(), 500);
      EXPECT_EQ(d.channel(c).level(level).line.storageLength(), 1024u);
    }
  }
  // The largest room sweeps the innermost delay up to that capacity (checked for
  // in-bounds reads by the sanitizer build).
  Stereo out = run(d, leftImpulse(48000), 1.5f, 1.4f);
  EXPECT_TRUE(std::isfinite(out.left.back()));
}

TEST(EarlyDiffuser, ResetRestartsTheSameResponse) {
  EarlyDiffuser d;
  d.reset(kRate, 1.5f, kMaxFrames);
  Stereo first = run(d, leftImpulse(3000), 0.8f, 1.2f);
  // The second reset has to clear the delay lines and put the rotor back at its start; anything
  // left over would break the exact equality of the two outputs.
  d.reset(kRate, 1.5f, kMaxFrames);
  Stereo again = run(d, leftImpulse(3000), 0.8f, 1.2f);
  EXPECT_EQ(first.left, again.left);
}

TEST(EarlyDiffuserDeathTest, RoomSizeOutsideTheLinesStops) {
  EarlyDiffuser d;
  d.reset(kRate, 1.5f, kMaxFrames);
  std::vector<float> l(kMaxFrames), r(kMaxFrames);
  EXPECT_GUARDED(d.process(l.data(), r.data(), kMaxFrames, 1.6f, 1.0f), "room size");
  EXPECT_GUARDED(d.process(l.data(), r.data(), kMaxFrames, 0.1f, 1.0f), "room size");
  // NaN makes every ordered comparison false, so a check that only looks for values below or above
  // the limits would let it through.
  EXPECT_GUARDED(d.process(l.data(), r.data(), kMaxFrames, std::nanf(""), 1.0f), "room size");
  EXPECT_GUARDED(d.process(l.data(), r.data(), kMaxFrames + 1, 1.0f, 1.0f), "chunk");
}

}  // namespace
}  // namespace halverd
