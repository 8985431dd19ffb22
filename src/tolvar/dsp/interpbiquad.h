#pragma once
// A biquad whose coefficients glide per sample toward targets set once per block (40 ms
// time constant), so a filter follows its parameter without zipper noise. 64-bit state.
#include <cstdint>

#include "tolvar/dsp/biquadsection.h"

namespace tolvar::dsp {

class InterpBiquad {
 public:
  // Clears the history; the next block starts exactly at its targets.
  void reset(float sampleRate);

  // in and out may be the same buffer. A block that leaves the history non-finite
  // clears it.
  void process(const float* in, float* out, int32_t frames, const BiquadSection& target);
  // Two filters given the same targets since their reset glide alike: one glide serves both,
  // with the results of two process calls (filters whose glides differ take those).
  static void processPair(InterpBiquad& first, const float* firstIn, float* firstOut, InterpBiquad& second,
                          const float* secondIn, float* secondOut, int32_t frames, const BiquadSection& target);

  const BiquadSection& coefficients() const { return current_; }
  double glide() const { return glide_; }

 private:
  BiquadHistory history_ = {};
  BiquadSection current_ = kIdentitySection;
  double glide_ = 0.0;
  bool initialised_ = false;
};

}  // namespace tolvar::dsp
