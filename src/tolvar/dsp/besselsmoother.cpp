/*
 * Turns a cutoff and a sample rate into filter sections by way of an analog prototype, then zeroes
 * the history.
 */
#include "tolvar/dsp/besselsmoother.h"

namespace tolvar::dsp {

void designBesselSmoother(BesselSmoother& smoother, float frequencyHz, double sampleRate) {
  const IIRDesign design = besselSmootherDesign(frequencyHz);
  ZeroPoleGain analog = analogPrototype(design.family, design.order, design.ripple, design.stopband);
  smoother.setSections(designDigital(analog, design, sampleRate));
  smoother.clearHistory();
}

}  // namespace tolvar::dsp
