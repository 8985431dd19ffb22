#pragma once
// Spectral tilt of a stereo block: a one-pole low-pass (corner near 434 Hz) splits each
// channel into a low band and the remainder, weighted by gains that glide over 20 ms.
// Positive tilt brightens, negative darkens. 64-bit filter state.
#include <cstdint>

#include "tolvar/dsp/snappingsmoother.h"
#include "vexel/core/vec.h"

namespace halverd {

class TiltFilter {
 public:
  TiltFilter() = default;
  TiltFilter(const TiltFilter&) = delete;
  TiltFilter& operator=(const TiltFilter&) = delete;
  ~TiltFilter() { part(); }

  // Sizes the per-block gain buffers (the only allocation) and restarts: the first block
  // starts at its tilt, later ones glide.
  void reset(float sampleRate, int32_t maxFrames);
  void release();

  // Filters both channels in place; frames must not exceed the reset's maxFrames.
  void process(float* left, float* right, float tilt, int32_t frames);
  // Two filters given the same tilt (the engine's main and late pairs): the results of
  // process on each, the gain glide worked out once while the two glides agree.
  static void processPair(TiltFilter& first, float* firstLeft, float* firstRight, TiltFilter& second,
                          float* secondLeft, float* secondRight, float tilt, int32_t frames);

  double inputCoefficient() const { return inputCoefficient_; }
  double feedbackCoefficient() const { return feedbackCoefficient_; }

 private:
  // The block's per-sample gains toward the tilt's targets.
  void fillGains(float tilt, int32_t frames);
  bool glidesLike(const TiltFilter& other) const;
  // Ends a pairing of processPair: the second filter takes back its glide.
  void part();
  // Filters P pairs of channels (left, right, ...) with their low-pass states, each
  // channel's arithmetic unchanged, the channels side by side.
  template <int32_t P>
  void filterLanes(float* const* channels, double* const* lowPass, int32_t frames) const;

  double lowLeft_ = 0.0;
  double lowRight_ = 0.0;
  double inputCoefficient_ = 0.0;
  double feedbackCoefficient_ = 0.0;
  vexel::Vec<double> lowGains_;   // per-sample gain offsets (gain - 1) of the current block
  vexel::Vec<double> highGains_;
  tolvar::dsp::SnappingSmoother lowSmoother_;
  tolvar::dsp::SnappingSmoother highSmoother_;
  // The band gains' targets of the last tilt, kept while its bits repeat.
  struct Targets {
    uint32_t tiltBits;
    float low, high;
  };
  Targets targets_ = {};
  bool fresh_ = true;  // no block since the reset
  // Set on both by processPair while the two glide alike and nothing else has touched them
  // since: the first then keeps the second's glide, whose own copy is stale until part().
  TiltFilter* partner_ = nullptr;
  bool leads_ = false;
};

}  // namespace halverd
