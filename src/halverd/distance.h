#pragma once
// Colouring by source distance. far < 0 moves the source away (one-pole low-pass closing
// from 22 kHz toward 1.5 kHz, a slight low cut, 1.32 dB less per unit); far > 0 brings it
// closer (low shelf at 250 Hz, 0.8 dB more per unit). Every section glides per sample.
#include <cstdint>

#include "tolvar/dsp/interpbiquad.h"

namespace halverd {

class DistanceFilter {
 public:
  void reset(float sampleRate);

  // Filters both channels (outputs may be the inputs) and returns the distance gain,
  // which the caller applies.
  float process(const float* inLeft, const float* inRight, float far, float* outLeft, float* outRight,
                int32_t frames);

  struct Targets {
    tolvar::dsp::BiquadSection lowPass, lowCut, shelf;
  };
  // The section designs for a far value at the reset's rate.
  Targets targets(float far) const;

  // far is limited to [kFarmost, kNearest] before use.
  static constexpr float kNearest = 6.0f;
  static constexpr float kFarmost = -240.0f;

 private:
  float sampleRate_ = 0.0f;
  tolvar::dsp::InterpBiquad lowPassLeft_, lowPassRight_;
  tolvar::dsp::InterpBiquad lowCutLeft_, lowCutRight_;
  tolvar::dsp::InterpBiquad shelfLeft_, shelfRight_;
};

}  // namespace halverd
