#pragma once
// The cookbook shelves' amplitude A = 10^(gain / 40), designed every block while a gain
// moves: ieee::pow(10, y) to the bit, with the logarithm of 10 taken once at compile time.
#include "tolvar/dsp/ieeemath.h"

namespace halverd {

constexpr double shelfAmplitude(double gainDb) {
  namespace ieee = tolvar::dsp::ieee;
  constexpr double kLn10 = ieee::log(10.0);
  const double y = gainDb / 40.0;
  const double size = y < 0.0 ? -y : y;
  // pow's own cases: exact small integer powers, 1 at 0, NaN.
  if (!(y == y) || (size <= 4.0 && ieee::detail::roundToInteger(y) == y)) return ieee::pow(10.0, y);
  return ieee::exp(y * kLn10);
}

}  // namespace halverd
