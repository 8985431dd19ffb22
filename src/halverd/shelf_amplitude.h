#pragma once
// The cookbook shelves' amplitude A = 10^(gain / 40), designed every block while a gain
// moves: ieee::pow(10, y) to the bit, with the logarithm of 10 taken once at compile time.
#include "tolvar/dsp/ieeemath.h"
#include "tolvar/dsp/ieeemath_sse2.h"

namespace halverd {

namespace shelf_detail {

constexpr double kLn10 = tolvar::dsp::ieee::log(10.0);

// pow's own cases: exact small integer powers, 1 at 0, NaN.
constexpr bool takesPow(double y) {
  const double size = y < 0.0 ? -y : y;
  return !(y == y) || (size <= 4.0 && tolvar::dsp::ieee::detail::roundToInteger(y) == y);
}

}  // namespace shelf_detail

constexpr double shelfAmplitude(double gainDb) {
  namespace ieee = tolvar::dsp::ieee;
  const double y = gainDb / 40.0;
  if (shelf_detail::takesPow(y)) return ieee::pow(10.0, y);
  return ieee::exp(y * shelf_detail::kLn10);
}

// Two shelves' amplitudes, each the bits of shelfAmplitude; the two exponentials share one
// evaluation where both take that path.
inline void shelfAmplitudes(double gainDbA, double gainDbB, double& a, double& b) {
  const double yA = gainDbA / 40.0, yB = gainDbB / 40.0;
  if (shelf_detail::takesPow(yA) || shelf_detail::takesPow(yB)) {
    a = shelfAmplitude(gainDbA);
    b = shelfAmplitude(gainDbB);
    return;
  }
  tolvar::dsp::ieee::expPair(yA * shelf_detail::kLn10, yB * shelf_detail::kLn10, a, b);
}

// A shelf's amplitude and e^x, the bits of shelfAmplitude(gainDb) and ieee::exp(x), side by
// side as above.
inline void shelfAmplitudeAndExp(double gainDb, double x, double& a, double& e) {
  const double y = gainDb / 40.0;
  if (shelf_detail::takesPow(y)) {
    a = tolvar::dsp::ieee::pow(10.0, y);
    e = tolvar::dsp::ieee::exp(x);
    return;
  }
  tolvar::dsp::ieee::expPair(y * shelf_detail::kLn10, x, a, e);
}

}  // namespace halverd
