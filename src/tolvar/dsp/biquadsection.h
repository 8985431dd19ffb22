#pragma once
// One second-order section's coefficients and history, in 64 bits.
namespace tolvar::dsp {

// (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2)
struct BiquadSection {
  double b0, b1, b2, a1, a2;
};

constexpr BiquadSection kIdentitySection = {1.0, 0.0, 0.0, 0.0, 0.0};

struct BiquadHistory {
  double x1, x2, y1, y2;  // the last two inputs and outputs, newer first
};

}  // namespace tolvar::dsp
