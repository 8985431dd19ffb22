#pragma once
// One-pole glide of a 32-bit value that lands exactly on its target: once within 1e-10,
// or once a step no longer moves the value (for values of order 1, float steps stall
// long before 1e-10).
#include <cmath>

#include "tolvar/dsp/ieeemath.h"

namespace tolvar::dsp {

class SnappingSmoother {
 public:
  void reset(float initialValue, float timeConstantSeconds, float sampleRate) {
    value_ = initialValue;
    coefficient_ = float(1.0 - tolvar::dsp::ieee::exp(-1.0 / (double(timeConstantSeconds) * double(sampleRate))));
  }

  // Places the value at once, without a glide.
  void jumpTo(float value) { value_ = value; }

  float step(float target) {
    float d = target - value_;
    if (d == 0.0f) return value_;
    if (std::fabs(d) < 1e-10f) {
      value_ = target;
      return value_;
    }
    float next = value_ + d * coefficient_;
    value_ = next == value_ ? target : next;
    return value_;
  }

  float value() const { return value_; }
  float coefficient() const { return coefficient_; }

 private:
  float value_ = 0.0f;
  float coefficient_ = 0.0f;
};

}  // namespace tolvar::dsp
