#pragma once
// Cascades of biquad sections whose coefficients glide per sample toward per-block
// targets, run on a pair of channels at once in vector lanes, all sections per sample. Every channel keeps
// its own coefficients and history and sees the arithmetic of tolvar::dsp::InterpBiquad,
// so a channel's output bits do not depend on its neighbours.
#include <cstdint>

#include "tolvar/dsp/biquadsection.h"

namespace halverd {

constexpr int32_t kMaxGlidingSections = 3;

// A cascade on two channels, kept interleaved as the lanes read it: [section][value][channel].
struct GlidingPair {
  alignas(16) double current[kMaxGlidingSections][5][2] = {};  // b0 b1 b2 a1 a2
  alignas(16) double history[kMaxGlidingSections][4][2] = {};  // x1 x2 y1 y2
  // Set by a twins call to the other pair, null after any other call: the two then hold the
  // same coefficients, the first has them in `packed` four to a register, and `settled`
  // tells whether a glide step would move none of them.
  const GlidingPair* twin = nullptr;
  int32_t twinSections = 0;
  bool settled = false;
  bool onePoleHeads = false;  // of the twins' last call: see headsAreOnePoles
  double packed[4 * ((5 * kMaxGlidingSections + 3) / 4)] = {};
  // Set by a quad call to the other pair, null after any other call: in that block no
  // coefficient of either pair moved.
  const GlidingPair* heldWith = nullptr;
  int32_t heldSections = 0;

  // Places both channels' coefficients of every section at targets, without a glide.
  void jumpTo(const tolvar::dsp::BiquadSection* left, const tolvar::dsp::BiquadSection* right, int32_t sections);
  tolvar::dsp::BiquadSection coefficients(int32_t section, int32_t channel) const;
};

// Runs `sections` (1 .. kMaxGlidingSections) sections in order over frames of both
// channels, each coefficient stepping by glide toward its target (one per section and
// channel) before every sample. in and out may be the same buffers. A block that leaves
// a channel's section history non-finite clears that history.
void runGlidingPair(GlidingPair& pair, const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                    const tolvar::dsp::BiquadSection* targetsLeft, const tolvar::dsp::BiquadSection* targetsRight,
                    int32_t sections, double glide, int32_t frames);

// Two pairs on the same glide, each channel toward its own targets (targets[c] for
// channel c of first left, first right, second left, second right): the results of
// runGlidingPair on each. targetsRepeat: the targets are those of the previous call on
// these two, so coefficients that stood still there stand still again.
void runGlidingQuad(GlidingPair& first, GlidingPair& second, const float* const in[4], float* const out[4],
                    const tolvar::dsp::BiquadSection* const targets[4], int32_t sections, double glide,
                    bool targetsRepeat, int32_t frames);

// Two pairs given the same targets on all four channels (in and out: first left, first
// right, second left, second right): the results of runGlidingPair on each. While every
// channel holds the same coefficients, one glide per sample serves all four.
// targetsRepeat: the targets are those of the previous call on these twins, so a glide
// that settled there needs no steps.
void runGlidingTwins(GlidingPair& first, GlidingPair& second, const float* const in[4], float* const out[4],
                     const tolvar::dsp::BiquadSection* targets, int32_t sections, double glide, bool targetsRepeat,
                     int32_t frames);

}  // namespace halverd
