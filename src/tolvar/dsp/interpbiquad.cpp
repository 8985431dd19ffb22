/*
 * Filters audio through a second-order recursion whose coefficients close a fixed fraction of
 * their remaining distance to the block's target on each sample. reset has to run first, because
 * it derives that fraction from the sample rate; until then it is 0 and the coefficients would
 * stay at the first target. Each block works on local copies of coefficients and history and
 * stores them at its end, so the next block continues from there. processPair shares one glide
 * between two filters while their coefficient states match.
 */
#include "tolvar/dsp/interpbiquad.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "tolvar/dsp/ieeemath.h"

namespace ieee = tolvar::dsp::ieee;

namespace tolvar::dsp {

namespace {

// Compares bit patterns, so 0.0 and -0.0 differ while identical NaNs match.
bool sameBits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

bool sameBits(const BiquadSection& a, const BiquadSection& b) {
  return sameBits(a.b0, b.b0) && sameBits(a.b1, b.b1) && sameBits(a.b2, b.b2) && sameBits(a.a1, b.a1) &&
         sameBits(a.a2, b.a2);
}

// One per-sample step of the coefficients toward their targets.
inline void glideStep(BiquadSection& c, const BiquadSection& target, double g) {
  c.b0 += (target.b0 - c.b0) * g;
  c.b1 += (target.b1 - c.b1) * g;
  c.b2 += (target.b2 - c.b2) * g;
  c.a1 += (target.a1 - c.a1) * g;
  c.a2 += (target.a2 - c.a2) * g;
}

// A history that overflowed would ring forever: the filter starts again from silence.
BiquadHistory finiteOrCleared(const BiquadHistory& h) {
  // Testing the outputs is enough: a non-finite input makes its own output non-finite, even
  // through a zero coefficient.
  return std::isfinite(h.y1) && std::isfinite(h.y2) ? h : BiquadHistory{0.0, 0.0, 0.0, 0.0};
}

}  // namespace

void InterpBiquad::reset(float sampleRate) {
  history_ = {0.0, 0.0, 0.0, 0.0};
  // At 48000 Hz the time constant spans 1920 samples, so each step covers about 0.00052 of the
  // remaining distance.
  glide_ = 1.0 - ieee::exp(-1.0 / (double(0.04f) * double(sampleRate)));
  initialised_ = false;
}

void InterpBiquad::process(const float* in, float* out, int32_t frames, const BiquadSection& target) {
  if (!initialised_) {
    current_ = target;
    initialised_ = true;
  }
  BiquadSection c = current_;
  BiquadHistory h = history_;
  const double g = glide_;
  for (int32_t i = 0; i < frames; ++i) {
    glideStep(c, target, g);
    // The input is read before out[i] is written, which is what permits in-place use.
    double x = double(in[i]);
    double y = ((c.b1 * h.x1 + c.b0 * x) + c.b2 * h.x2 - c.a1 * h.y1) - c.a2 * h.y2;
    out[i] = float(y);
    h = {x, h.x1, y, h.y1};
  }
  current_ = c;
  history_ = finiteOrCleared(h);
}

void InterpBiquad::processPair(InterpBiquad& first, const float* firstIn, float* firstOut, InterpBiquad& second,
                               const float* secondIn, float* secondOut, int32_t frames, const BiquadSection& target) {
  // Uninitialised filters skip the coefficient comparison, since both are about to take the
  // target.
  if (first.initialised_ != second.initialised_ || !sameBits(first.glide_, second.glide_) ||
      (first.initialised_ && !sameBits(first.current_, second.current_))) {
    first.process(firstIn, firstOut, frames, target);
    second.process(secondIn, secondOut, frames, target);
    return;
  }
  if (!first.initialised_) {
    first.current_ = second.current_ = target;
    first.initialised_ = second.initialised_ = true;
  }
  BiquadSection c = first.current_;
  BiquadHistory h = first.history_, k = second.history_;
  const double g = first.glide_;
  for (int32_t i = 0; i < frames; ++i) {
    glideStep(c, target, g);
    const double x = double(firstIn[i]), u = double(secondIn[i]);
    const double y = ((c.b1 * h.x1 + c.b0 * x) + c.b2 * h.x2 - c.a1 * h.y1) - c.a2 * h.y2;
    const double v = ((c.b1 * k.x1 + c.b0 * u) + c.b2 * k.x2 - c.a1 * k.y1) - c.a2 * k.y2;
    firstOut[i] = float(y);
    secondOut[i] = float(v);
    h = {x, h.x1, y, h.y1};
    k = {u, k.x1, v, k.y1};
  }
  first.current_ = second.current_ = c;
  first.history_ = finiteOrCleared(h);
  second.history_ = finiteOrCleared(k);
}

}  // namespace tolvar::dsp
