#pragma once
// Gliding cascades with four channels in one AVX2 register. The operations and their
// order per channel are the SSE2 loops', so the bits are too.
#include <cstdint>

#include "halverd/gliding_lanes.h"

namespace halverd {

// A block of twins or a quad: whether it left an output history infinite or NaN (the
// caller clears it), and whether one more glide step would move no coefficient.
struct GlideRun {
  bool overflowed, settled;
};
// How a twins block treats its coefficients: glide them, glide them and tell whether they
// settled (worth it only while targets repeat), or hold them where they settled.
enum class TwinsMode { kGlide, kGlideAndCheck, kHold };

// The twins: the glide steps the distinct coefficients four to a register, then each is
// spread across the lanes. Glides and filters `sections` (1 .. kMaxGlidingSections) on both pairs, which hold the
// same coefficients on all four channels, toward the same targets; `packed`: first.packed
// already holds them. Leaves first.packed up to date and overflowed histories as they are.
// onePoles: what headsAreOnePoles says of them.
GlideRun glideTwinsAvx2(GlidingPair& first, GlidingPair& second, const float* const in[4], float* const out[4],
                        const tolvar::dsp::BiquadSection* targets, int32_t sections, double glide, TwinsMode mode,
                        bool packed, bool onePoles, int32_t frames);

// Three sections whose first two are one-poles (b1, b2 and a2 +0) in the first pair's
// coefficients and in the targets; a glide keeps them so. Only a choice of kernel: the
// general one gives the same bits.
bool headsAreOnePoles(const GlidingPair& first, const tolvar::dsp::BiquadSection* targets, int32_t sections);

// Two pairs, each channel gliding toward its own targets (targets[c] for channel c of
// first left, first right, second left, second right): runGlidingPair on each, but
// leaving overflowed histories as they are. held: the last block's coefficients stood
// still toward the same targets, which are then not read. Settled only when the
// coefficients stood still in this block.
GlideRun glideQuadAvx2(GlidingPair& first, GlidingPair& second, const float* const in[4], float* const out[4],
                       const tolvar::dsp::BiquadSection* const targets[4], int32_t sections, double glide, bool held,
                       int32_t frames);

}  // namespace halverd
