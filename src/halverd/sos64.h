#pragma once
// A second-order section run in direct form I with 64-bit coefficients, history and
// arithmetic over 32-bit samples: the shape of the reverb's crossovers, phase
// compensators and one-poles and of the room section's send and shelf filters, whose
// coefficients are set directly rather than designed from a prototype.
#include <cstdint>

#include "tolvar/dsp/iir.h"

namespace halverd {

using SosCoefficients = tolvar::dsp::BiquadSection;  // a0 is 1
using SosHistory = tolvar::dsp::BiquadHistory;

// Divides by a0 and rounds every coefficient to 32-bit precision, so that a design is
// the same on every platform.
SosCoefficients normalizedToFloat(double b0, double b1, double b2, double a0, double a1, double a2);

// One-pole low-pass y = (1 - m) x + m y[-1] as a section.
constexpr SosCoefficients onePoleSection(double m) { return {1.0 - m, 0.0, 0.0, -m, 0.0}; }

// Filters n samples; in and out may be the same buffer.
inline void runSos(const SosCoefficients& c, SosHistory& h, const float* in, float* out, int32_t n) {
  double x1 = h.x1, x2 = h.x2, y1 = h.y1, y2 = h.y2;
  for (int32_t i = 0; i < n; ++i) {
    double x = in[i];
    double y = c.b0 * x + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    out[i] = float(y);
  }
  h = {x1, x2, y1, y2};
}

}  // namespace halverd
