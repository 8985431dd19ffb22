#pragma once
// Colouring by source distance. far < 0 moves the source away (one-pole low-pass closing
// from 22 kHz toward 1.5 kHz, a slight low cut, 1.32 dB less per unit); far > 0 brings it
// closer (low shelf at 250 Hz, 0.8 dB more per unit). Every section glides per sample;
// the three run in one pass over the block, left and right in two lanes.
#include <cstdint>

#include "halverd/gliding_lanes.h"
#include "tolvar/dsp/biquadsection.h"

namespace halverd {

class DistanceFilter {
 public:
  void reset(float sampleRate);

  // Filters both channels (outputs may be the inputs) and returns the distance gain,
  // which the caller applies.
  float process(const float* inLeft, const float* inRight, float far, float* outLeft, float* outRight,
                int32_t frames);
  // Two filters given the same far (the engine's main and late pairs): the results of
  // process on each, in place, with the design made once. Returns the distance gain.
  static float processPair(DistanceFilter& first, float* firstLeft, float* firstRight, DistanceFilter& second,
                           float* secondLeft, float* secondRight, float far, int32_t frames);

  struct Targets {
    tolvar::dsp::BiquadSection lowPass, lowCut, shelf;
    float gain;
  };
  // The section designs and the distance gain for a far value at the reset's rate.
  Targets targets(float far) const;

  // far is limited to [kFarmost, kNearest] before use.
  static constexpr float kNearest = 6.0f;
  static constexpr float kFarmost = -240.0f;

 private:
  // The designs and the gain of the last far value, kept while its bits repeat.
  struct Design {
    uint32_t farBits;
    float gain;
    tolvar::dsp::BiquadSection sections[3];  // low pass, low cut, shelf
  };
  // redesigned: set when the far value's bits differ from the last block's.
  const Design& design(float far, bool* redesigned = nullptr);
  // The first block after a reset starts at its targets.
  void start(const Design& d);

  float sampleRate_ = 0.0f;
  double glide_ = 0.0;
  double shelfAlpha_ = 0.0, shelfCos_ = 0.0;  // of the shelf's corner at this rate
  bool started_ = false;
  bool designed_ = false;
  Design design_ = {};
  GlidingPair filters_;  // left and right
};

}  // namespace halverd
