/*
 * Converts predelay times to control positions by a square root and back by squaring, both
 * relative to the maximum.
 */
#include "halverd/predelay_parameter.h"

#include <cmath>

namespace halverd {

PredelayParameter::PredelayParameter(int32_t index, const char* name, float maximum)
    : FloatParameter(index, name, "ms", 0.0, double(maximum), 0.0), maximumCopy_(double(maximum)) {
  setPrintDecimals(1);
}

// With a maximum of 400, 100 gives sqrt(0.25) = 0.5; times beyond the maximum give 1.
double PredelayParameter::toNormalized(double value) const {
  if (!(value > 0.0)) return 0.0;  // negative times, and NaN, are no delay
  float n = float(std::sqrt(value / maximumCopy_));
  return double(n < 1.0f ? n : 1.0f);
}

// The input is not clamped here; 0.5 gives a quarter of the maximum.
double PredelayParameter::fromNormalized(double normalized) const { return normalized * normalized * maximumCopy_; }

}  // namespace halverd
