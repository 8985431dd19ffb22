#include "tolvar/dsp/interpbiquad.h"

#include <cmath>

namespace tolvar::dsp {

void InterpBiquad::reset(float sampleRate) {
  history_ = {0.0, 0.0, 0.0, 0.0};
  glide_ = 1.0 - std::exp(-1.0 / (double(0.04f) * double(sampleRate)));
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
    c.b0 += (target.b0 - c.b0) * g;
    c.b1 += (target.b1 - c.b1) * g;
    c.b2 += (target.b2 - c.b2) * g;
    c.a1 += (target.a1 - c.a1) * g;
    c.a2 += (target.a2 - c.a2) * g;
    double x = double(in[i]);
    double y = ((c.b1 * h.x1 + c.b0 * x) + c.b2 * h.x2 - c.a1 * h.y1) - c.a2 * h.y2;
    out[i] = float(y);
    h = {x, h.x1, y, h.y1};
  }
  current_ = c;
  // A history that overflowed would ring forever: the filter starts again from silence.
  history_ = std::isfinite(h.y1) && std::isfinite(h.y2) ? h : BiquadHistory{0.0, 0.0, 0.0, 0.0};
}

}  // namespace tolvar::dsp
