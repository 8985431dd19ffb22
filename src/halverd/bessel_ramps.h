#pragma once
// Four Bessel control ramps (the second-order smoother of tolvar/dsp/besselsmoother.h)
// run side by side in vector lanes, each toward its own per-block value with its own
// history: the arithmetic of BiquadCascade::processConstant, so the same bits, without
// four dependency chains one after another.
#include <cstdint>

#include "tolvar/dsp/biquadsection.h"

namespace halverd {

class BesselRamps {
 public:
  static constexpr int32_t kLanes = 4;

  // Designs the smoother for the rate and clears every history.
  void design(float frequencyHz, double sampleRate);

  // Steady states whose outputs are the targets.
  void prime(const float targets[kLanes]);

  // Ramps each lane toward its target, one output per frame. Once a step leaves every
  // history with the same bits the rest of the block, and later blocks toward the same
  // targets, repeat it.
  void process(const float targets[kLanes], float* const out[kLanes], int32_t frames);

  tolvar::dsp::BiquadHistory history(int32_t lane) const { return {x1_[lane], x2_[lane], y1_[lane], y2_[lane]}; }
  // Moves one lane's history in from another set designed alike.
  void copyLane(int32_t lane, const BesselRamps& from, int32_t fromLane);

 private:
  // process for a block whose steps do not all repeat the last one.
  void glide(const float targets[kLanes], float* const out[kLanes], int32_t frames);

  tolvar::dsp::BiquadSection section_ = {};
  // b0 b1 b2 a1 a2, each once per lane, ready for the lanes' loads.
  double spread_[5][kLanes] = {};
  double x1_[kLanes] = {}, x2_[kLanes] = {}, y1_[kLanes] = {}, y2_[kLanes] = {};
  bool steady_ = false;  // the last block's steps repeated: x1 = x2 and y1 = y2 in every lane
};

}  // namespace halverd
