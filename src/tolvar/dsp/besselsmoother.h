#pragma once
// A control-value smoother: a second-order Bessel low-pass run on a constant input once
// per block, turning a per-block value into a per-sample ramp without overshoot to speak of.
#include <limits>

#include "tolvar/dsp/iir.h"

namespace tolvar::dsp {

using BesselSmoother = BiquadCascade;

constexpr IIRDesign besselSmootherDesign(float frequencyHz) {
  return {IIRKind::LowPass, IIRFamily::Bessel, 2, frequencyHz, std::numeric_limits<float>::quiet_NaN(),
          std::numeric_limits<float>::quiet_NaN()};
}

// Designs the smoother for the rate and clears its history; the primed flag stays as it
// was, so a smoother that was primed once rises from 0 after a later re-design.
void designBesselSmoother(BesselSmoother& smoother, float frequencyHz, double sampleRate);

}  // namespace tolvar::dsp
