/*
 * Turns a far value into a low pass, a low cut, a low shelf and a gain, and runs stereo blocks
 * through the sections while their coefficients glide. A block goes through design, which reuses
 * the last result or asks targets for a new one, then start, then the gliding run. The gain is
 * only returned, so the samples come out without it. Call reset first, as the glide, the shelf
 * constants and the corner ratios all depend on its rate.
 */
#include "halverd/distance.h"

#include <bit>
#include <cmath>

#include "halverd/design_frequency.h"
#include "halverd/finite.h"
#include "halverd/shelf_amplitude.h"
#include "tolvar/dsp/ieeemath.h"
#include "tolvar/dsp/ieeemath_sse2.h"

namespace ieee = tolvar::dsp::ieee;

namespace halverd {

namespace {

using tolvar::dsp::BiquadSection;
using tolvar::dsp::kIdentitySection;

// Coefficients are designed in 64 bits and held as 32-bit values.
BiquadSection rounded(double b0, double b1, double b2, double a1, double a2) {
  return {double(float(b0)), double(float(b1)), double(float(b2)), double(float(a1)), double(float(a2))};
}

constexpr double kLargestLowCutQ = 2.0 * kHighestDesignFraction;

}  // namespace

void DistanceFilter::reset(float sampleRate) {
  sampleRate_ = sampleRate;
  // One-pole step with a 40 ms time constant: at 48 kHz that is 1920 samples, so each sample
  // covers about 0.00052 of the remaining distance.
  glide_ = 1.0 - ieee::exp(-1.0 / (double(0.04f) * double(sampleRate)));
  // Low shelf at 250 Hz, slope 1.
  const double w = designOmega(1570.7963267948965, double(sampleRate));
  // At slope 1 the shelf's alpha no longer depends on its gain, so it can be computed once per
  // rate.
  shelfAlpha_ = ieee::sin(w) / 1.4142135623730951;
  shelfCos_ = ieee::cos(w);
  // Clearing both flags drops the design made for the old rate and makes the next block jump to
  // its targets instead of gliding.
  started_ = false;
  designed_ = false;
  filters_ = {};
}

DistanceFilter::Targets DistanceFilter::targets(float far) const {
  Targets t = {kIdentitySection, kIdentitySection, kIdentitySection, 1.0f};
  const float f = clampFinite(far, kFarmost, kNearest);
  const float g = f * -0.041666668f;  // 0 at the reference, 1 at far -24
  // The gain's exponential is taken beside the design's own, two at a time.
  const double gainExponent = double(f * (f > 0.0f ? 0.8f : 1.32f) * 0.115129255f);
  double gain = 0.0;
  const double fs = double(sampleRate_);
  if (g > 0.0f) {
    // Both corners move exponentially with g: the low pass runs from 22050 Hz at g = 0 to 1552 Hz
    // at g = 1, the low cut from 0 Hz to 1637 Hz.
    constexpr float kLowPassSpan = ieee::log(14.207474f), kLowCutSpan = ieee::log(82.85f);
    double lowPassScale = 0.0, lowCutScale = 0.0;
    ieee::expPair(double(kLowPassSpan * (1.0f - g)), double(kLowCutSpan * g), lowPassScale, lowCutScale);
    gain = ieee::exp(gainExponent);
    const float lowPassHz = float(lowPassScale) * 1552.0f;
    const float lowCutHz = float(lowCutScale) * 20.0f - 20.0f;
    const double r1 = double(lowPassHz) / fs;
    const double r2 = double(lowCutHz) / fs;
    // Above half the rate the pole is held at 0, which passes the input unchanged; a negative p
    // would square to a positive pole and close the filter again.
    const double p = r1 > 0.5 ? 0.0 : 1.0 - 2.0 * r1;
    const double pp = p * p;
    t.lowPass = rounded(1.0 - pp, 0.0, 0.0, -pp, 0.0);  // y = (1 - P) x + P y1
    // At q = 1 the section would be b0 = 0 with a pole at z = -1 (silence); the LFO can
    // push the corner that far at low rates.
    const double q = 2.0 * r2 < kLargestLowCutQ ? 2.0 * r2 : kLargestLowCutQ;
    const double qq = q * q;
    t.lowCut = rounded(1.0 - qq, 0.0, 0.0, qq, 0.0);  // y = (1 - Q) x - Q y1
  } else if (g < 0.0f) {
    // At far 6, g is -0.25 and the shelf gets 2.7 dB.
    const float gainDb = g * -10.8f;
    double a = 0.0;
    shelfAmplitudeAndExp(double(gainDb), gainExponent, a, gain);
    const double beta = 2.0 * std::sqrt(a) * shelfAlpha_;
    const double c = shelfCos_;
    const double a0 = (a + 1.0) + (a - 1.0) * c + beta;
    t.shelf = rounded(a * ((a + 1.0) - (a - 1.0) * c + beta) / a0, 2.0 * a * ((a - 1.0) - (a + 1.0) * c) / a0,
                      a * ((a + 1.0) - (a - 1.0) * c - beta) / a0, -2.0 * ((a - 1.0) + (a + 1.0) * c) / a0,
                      ((a + 1.0) + (a - 1.0) * c - beta) / a0);
  } else {
    gain = ieee::exp(gainExponent);
  }
  t.gain = float(gain);
  return t;
}

const DistanceFilter::Design& DistanceFilter::design(float far, bool* redesigned) {
  const uint32_t bits = std::bit_cast<uint32_t>(far);
  // The flag matters because a fresh design_ has farBits 0, the bits of far 0.0f, and would
  // otherwise pass for a finished design with gain 0.
  const bool repeat = designed_ && bits == design_.farBits;
  if (redesigned) *redesigned = !repeat;
  if (repeat) return design_;
  const Targets t = targets(far);
  design_ = {bits, t.gain, {t.lowPass, t.lowCut, t.shelf}};
  designed_ = true;
  return design_;
}

void DistanceFilter::start(const Design& d) {
  if (started_) return;
  filters_.jumpTo(d.sections, d.sections, 3);
  started_ = true;
}

float DistanceFilter::process(const float* inLeft, const float* inRight, float far, float* outLeft, float* outRight,
                              int32_t frames) {
  const Design& d = design(far);
  start(d);
  runGlidingPair(filters_, inLeft, inRight, outLeft, outRight, d.sections, d.sections, 3, glide_, frames);
  return d.gain;
}

float DistanceFilter::processPair(DistanceFilter& first, float* firstLeft, float* firstRight, DistanceFilter& second,
                                  float* secondLeft, float* secondRight, float far, int32_t frames) {
  // One design can serve both filters only at one rate, and the glide stands in for the rate here.
  // Otherwise each filter makes its own; the gain depends on far alone, so returning the second's
  // is enough.
  if (std::bit_cast<uint64_t>(first.glide_) != std::bit_cast<uint64_t>(second.glide_)) {
    first.process(firstLeft, firstRight, far, firstLeft, firstRight, frames);
    return second.process(secondLeft, secondRight, far, secondLeft, secondRight, frames);
  }
  bool redesigned = true;
  const Design& d = first.design(far, &redesigned);
  first.start(d);
  second.start(d);
  const float* const in[4] = {firstLeft, firstRight, secondLeft, secondRight};
  float* const out[4] = {firstLeft, firstRight, secondLeft, secondRight};
  runGlidingTwins(first.filters_, second.filters_, in, out, d.sections, 3, first.glide_, !redesigned, frames);
  return d.gain;
}

}  // namespace halverd
