/*
 * Checks that filter cascades run two or four channels at a time give the same bits as simpler
 * runs of the same filters. The tests build on each other: a GlidingPair is held to separate
 * InterpBiquad cascades, then runGlidingTwins and runGlidingQuad are held to two calls of
 * runGlidingPair. Both sides of a comparison get the same samples and targets and keep their state
 * from block to block, so an error in one block can carry into later ones. Fixed seeds make a
 * failure repeatable.
 */
#include "halverd/gliding_lanes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "tolvar/dsp/interpbiquad.h"

namespace halverd {
namespace {

using tolvar::dsp::BiquadSection;
using tolvar::dsp::InterpBiquad;

BiquadSection randomSection(std::mt19937& rng) {
  // Stable poles: a2 in (-0.9, 0.9), |a1| < 1 + a2.
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  const double a2 = 0.9 * u(rng);
  // The bound on a1 follows a2: at a2 = -0.9 it is 0.095, at a2 = 0.9 it is 1.805. The factor 0.95
  // keeps the poles off the edge of the stable region, so rounding to float below cannot push them
  // over it.
  const double a1 = 0.95 * (1.0 + a2) * u(rng);
  return {double(float(u(rng))), double(float(u(rng))), double(float(u(rng))), double(float(a1)), double(float(a2))};
}

// Every channel of the pair, block by block, gives the bits of its own InterpBiquad
// cascade: targets that change, that hold (the glide settles and stops), blocks of
// 0 .. 130 frames, channels with different targets, and a channel that overflows.
TEST(GlidingPair, EachChannelGivesTheBitsOfItsOwnInterpBiquads) {
  // A time constant of 0.04 s at 2000 Hz is 80 frames, so glide is about 0.0124. The references
  // are given only the sample rate, and the bits can agree only if the glide they use is this same
  // number.
  const double glide = 1.0 - std::exp(-1.0 / (double(0.04f) * 2000.0));  // settles within the test
  for (int32_t sections = 1; sections <= kMaxGlidingSections; ++sections) {
    std::mt19937 rng{uint32_t(sections)};
    std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
    std::uniform_int_distribution<int32_t> length(0, 130);
    InterpBiquad reference[2][kMaxGlidingSections];
    for (auto& channel : reference)
      for (InterpBiquad& s : channel) s.reset(2000.0f);
    GlidingPair pair;
    BiquadSection targets[2][kMaxGlidingSections];
    for (auto& channel : targets)
      for (BiquadSection& t : channel) t = randomSection(rng);
    // The pair starts at its targets with no glide. The references get no such call, so equality
    // from the first block on needs a freshly reset InterpBiquad to start at the first target it
    // is handed.
    pair.jumpTo(targets[0], targets[1], sections);
    for (int32_t block = 0; block < 600; ++block) {
      // New targets now and then; long stretches in between let the glide settle.
      if (block % 150 == 75)
        for (auto& channel : targets)
          for (BiquadSection& t : channel) t = randomSection(rng);
      // Even a step of about 1.2% towards 1e300 is far beyond the largest float, about 3.4e38.
      // Block 301 draws a new target, so this one is asked for during a single block.
      if (block == 300) targets[1][0] = {1e300, 0.0, 0.0, 0.0, 0.0};  // overflows the right channel once
      if (block == 301) targets[1][0] = randomSection(rng);
      const int32_t frames = length(rng);
      std::vector<float> in[2], out[2], expected[2];
      for (int32_t c = 0; c < 2; ++c) {
        for (int32_t i = 0; i < frames; ++i) in[c].push_back(block == 400 && c == 0 ? 1e30f : sample(rng));
        out[c].assign(size_t(frames), 0.0f);
        // The reference filters its copy in place, one whole section after another, so each
        // section reads the finished output of the one before it.
        expected[c] = in[c];
        for (int32_t s = 0; s < sections; ++s)
          reference[c][s].process(expected[c].data(), expected[c].data(), frames, targets[c][s]);
      }
      runGlidingPair(pair, in[0].data(), in[1].data(), out[0].data(), out[1].data(), targets[0], targets[1], sections,
                     glide, frames);
      for (int32_t c = 0; c < 2; ++c) {
        // Bit patterns are compared because == would call 0.0 and -0.0 equal and would reject two
        // identical NaNs.
        for (int32_t i = 0; i < frames; ++i)
          ASSERT_EQ(std::bit_cast<uint32_t>(out[c][size_t(i)]), std::bit_cast<uint32_t>(expected[c][size_t(i)]))
              << "sections " << sections << " block " << block << " channel " << c << " frame " << i;
        // A block of 0 frames has no output to compare, but its coefficients are still checked
        // here.
        for (int32_t s = 0; s < sections; ++s) {
          const BiquadSection a = pair.coefficients(s, c), b = reference[c][s].coefficients();
          ASSERT_EQ(std::bit_cast<uint64_t>(a.a1), std::bit_cast<uint64_t>(b.a1)) << "block " << block;
          ASSERT_EQ(std::bit_cast<uint64_t>(a.b0), std::bit_cast<uint64_t>(b.b0)) << "block " << block;
        }
      }
    }
  }
}

// Twins against two separate pairs, bit for bit: changing and held targets (gliding and
// settled) over 0 .. 130 frames, twins started apart, which fall back, and cascades whose
// first two sections are one-poles (as the distance filter's are).
TEST(GlidingPair, TwinsGiveTheBitsOfTwoPairs) {
  const double glide = 1.0 - std::exp(-1.0 / (double(0.04f) * 2000.0));
  for (int32_t run = 0; run < 4; ++run) {
    // Runs 0 to 3 cover the four combinations: run 1 only starts apart, run 2 only has one-poles,
    // run 3 has both.
    const bool startApart = run % 2 == 1, onePoles = run >= 2;
    std::mt19937 rng{uint32_t(8 + run)};
    std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
    std::uniform_int_distribution<int32_t> length(0, 130);
    BiquadSection targets[kMaxGlidingSections];
    auto draw = [&] {
      for (int32_t s = 0; s < kMaxGlidingSections; ++s) {
        targets[s] = randomSection(rng);
        // Only b0 and a1 remain in sections 0 and 1; later sections stay full biquads.
        if (onePoles && s < 2) targets[s].b1 = targets[s].b2 = targets[s].a2 = 0.0;
      }
    };
    draw();
    GlidingPair twins[2], pairs[2];
    for (int32_t p = 0; p < 2; ++p) {
      twins[p].jumpTo(targets, targets, kMaxGlidingSections);
      pairs[p].jumpTo(targets, targets, kMaxGlidingSections);
    }
    if (startApart) {
      // These sections skip the one-pole step in draw, so in run 3 the second pair starts with
      // full biquads and has to glide to one-pole targets.
      const BiquadSection other[kMaxGlidingSections] = {randomSection(rng), randomSection(rng), randomSection(rng)};
      twins[1].jumpTo(other, other, kMaxGlidingSections);
      pairs[1].jumpTo(other, other, kMaxGlidingSections);
    }
    for (int32_t block = 0; block < 400; ++block) {
      if (block % 100 == 50) draw();
      const int32_t frames = length(rng);
      std::vector<float> actual[4], expected[4];
      for (int32_t c = 0; c < 4; ++c) {
        for (int32_t i = 0; i < frames; ++i) actual[c].push_back(sample(rng));
        expected[c] = actual[c];
      }
      const float* in[4] = {actual[0].data(), actual[1].data(), actual[2].data(), actual[3].data()};
      // Input and output are the same buffers, so this also checks filtering in place, which the
      // first test does not do.
      float* out[4] = {actual[0].data(), actual[1].data(), actual[2].data(), actual[3].data()};
      // The flag says that the targets repeat. It is false just in blocks 50, 150, 250 and 350,
      // where draw has replaced them, and must change together with that condition.
      runGlidingTwins(twins[0], twins[1], in, out, targets, kMaxGlidingSections, glide, block % 100 != 50, frames);
      for (int32_t p = 0; p < 2; ++p)
        runGlidingPair(pairs[p], expected[2 * p].data(), expected[2 * p + 1].data(), expected[2 * p].data(),
                       expected[2 * p + 1].data(), targets, targets, kMaxGlidingSections, glide, frames);
      for (int32_t c = 0; c < 4; ++c)
        for (int32_t i = 0; i < frames; ++i)
          ASSERT_EQ(std::bit_cast<uint32_t>(actual[c][size_t(i)]), std::bit_cast<uint32_t>(expected[c][size_t(i)]))
              << "run " << run << " block " << block << " channel " << c << " frame " << i;
    }
  }
}

// Two pairs with their own targets on every channel against the same pairs run apart, bit
// for bit: every section count, changing and held targets (gliding and settled, told
// that they repeat as a caller would) over 0 .. 130 frames, and a channel that overflows.
TEST(GlidingPair, QuadGivesTheBitsOfTwoPairs) {
  const double glide = 1.0 - std::exp(-1.0 / (double(0.04f) * 2000.0));
  for (int32_t sections = 1; sections <= kMaxGlidingSections; ++sections) {
    std::mt19937 rng{uint32_t(20 + sections)};
    std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
    std::uniform_int_distribution<int32_t> length(0, 130);
    BiquadSection targets[4][kMaxGlidingSections];
    for (auto& channel : targets)
      for (BiquadSection& t : channel) t = randomSection(rng);
    GlidingPair quad[2], pairs[2];
    for (int32_t p = 0; p < 2; ++p) {
      quad[p].jumpTo(targets[2 * p], targets[2 * p + 1], sections);
      pairs[p].jumpTo(targets[2 * p], targets[2 * p + 1], sections);
    }
    for (int32_t block = 0; block < 400; ++block) {
      if (block % 100 == 50)
        for (auto& channel : targets)
          for (BiquadSection& t : channel) t = randomSection(rng);
      const int32_t frames = length(rng);
      std::vector<float> actual[4], expected[4];
      for (int32_t c = 0; c < 4; ++c) {
        // 3.0e38 is still a finite float, but a gain of about 1.14 takes it past the largest one.
        // Channel 2 is the left channel of the second pair, so the other three show whether the
        // overflow stays in its own lane.
        for (int32_t i = 0; i < frames; ++i) actual[c].push_back(block == 200 && c == 2 ? 3.0e38f : sample(rng));
        expected[c] = actual[c];
      }
      const float* in[4] = {actual[0].data(), actual[1].data(), actual[2].data(), actual[3].data()};
      float* out[4] = {actual[0].data(), actual[1].data(), actual[2].data(), actual[3].data()};
      const BiquadSection* const t[4] = {targets[0], targets[1], targets[2], targets[3]};
      // Block 0 already passes true, which fits because jumpTo was given these same targets.
      runGlidingQuad(quad[0], quad[1], in, out, t, sections, glide, block % 100 != 50, frames);
      for (int32_t p = 0; p < 2; ++p)
        runGlidingPair(pairs[p], expected[2 * p].data(), expected[2 * p + 1].data(), expected[2 * p].data(),
                       expected[2 * p + 1].data(), targets[2 * p], targets[2 * p + 1], sections, glide, frames);
      for (int32_t c = 0; c < 4; ++c)
        for (int32_t i = 0; i < frames; ++i)
          ASSERT_EQ(std::bit_cast<uint32_t>(actual[c][size_t(i)]), std::bit_cast<uint32_t>(expected[c][size_t(i)]))
              << "sections " << sections << " block " << block << " channel " << c << " frame " << i;
      // The filter memory must match as well: a difference left here might not reach the output
      // until a later block, and blocks of 0 frames are covered too.
      for (int32_t p = 0; p < 2; ++p)
        for (int32_t s = 0; s < sections; ++s)
          for (int32_t lane = 0; lane < 2; ++lane)
            for (int32_t v = 0; v < 4; ++v)
              ASSERT_EQ(std::bit_cast<uint64_t>(quad[p].history[s][v][lane]),
                        std::bit_cast<uint64_t>(pairs[p].history[s][v][lane]));
    }
  }
}

}  // namespace
}  // namespace halverd
