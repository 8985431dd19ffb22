#pragma once
// Per-sample one-pole glide of a per-chunk target. A value that is NaN has never been
// used and snaps to its first target.
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "tolvar/dsp/ieeemath.h"

namespace halverd {

class OnePoleSmoother {
 public:
  // Coefficient of a 40 ms time constant: 1 - exp(-1 / (0.04 sr)), computed in 64 bits
  // with the single-precision 0.04.
  static double glideCoefficient(float sampleRate) {
    return 1.0 - tolvar::dsp::ieee::exp(-1.0 / (double(0.04f) * double(sampleRate)));
  }

  void reset(float sampleRate) {
    value_ = std::numeric_limits<float>::quiet_NaN();
    coefficient_ = float(glideCoefficient(sampleRate));
    sampleRate_ = sampleRate;
  }

  float next(float target) {
    if (std::isnan(value_)) value_ = target;
    value_ = value_ + (target - value_) * coefficient_;
    return value_;
  }

  // next(target) for frames samples, into out.
  void fill(float target, float* out, int32_t frames) {
    if (frames <= 0) return;
    float v = std::isnan(value_) ? target : value_;
    // A NaN target keeps the value NaN, as next's snap to it would.
    for (int32_t i = 0; i < frames; ++i) out[i] = v = v + (target - v) * coefficient_;
    value_ = v;
  }

  // True when next(target) leaves the value's bits as they are: every later call then
  // returns value() too.
  bool settledAt(float target) const {
    if (std::isnan(value_)) return false;
    const float next = value_ + (target - value_) * coefficient_;
    return std::bit_cast<uint32_t>(next) == std::bit_cast<uint32_t>(value_);
  }

  float value() const { return value_; }
  float coefficient() const { return coefficient_; }

 private:
  float value_ = std::numeric_limits<float>::quiet_NaN();
  float coefficient_ = 0.0f;
  float sampleRate_ = std::numeric_limits<float>::quiet_NaN();
};

}  // namespace halverd
