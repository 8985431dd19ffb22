#include "test_signal.h"

#include <cmath>

namespace halverd::render {

void TestSignal::fill(float* left, float* right, int32_t frames) {
  const double twoPi = 6.283185307179586;
  const double beat = 0.5;  // seconds per beat at 120 BPM
  for (int32_t n = 0; n < frames; ++n, ++position_) {
    double t = double(position_) / sampleRate_;
    double inBeat = std::fmod(t, beat);
    int64_t beatIndex = int64_t(t / beat);
    double hit = 0.0, pan = 0.0;
    if (beatIndex % 2 == 0) {
      // Kick: a sine sweeping from 150 Hz to 50 Hz with a fast decay.
      double phase = twoPi * (50.0 * inBeat + 100.0 * 0.03 * (1.0 - std::exp(-inBeat / 0.03)));
      hit = 0.8 * std::sin(phase) * std::exp(-inBeat / 0.12);
      pan = -0.3;
    } else {
      // Snare: noise with a short decay.
      noise_ = noise_ * 1103515245u + 12345u;
      double white = double(int32_t(noise_)) / 2147483648.0;
      hit = 0.5 * white * std::exp(-inBeat / 0.05);
      pan = 0.4;
    }
    // Pad: two sines a fifth apart, fading in over the first second.
    double fade = t < 1.0 ? t : 1.0;
    double pad = 0.12 * fade * (std::sin(twoPi * 220.0 * t) + std::sin(twoPi * 330.0 * t));
    left[n] = float(hit * (1.0 - pan) * 0.7 + pad);
    right[n] = float(hit * (1.0 + pan) * 0.7 + pad * 0.9);
  }
}

}  // namespace halverd::render
