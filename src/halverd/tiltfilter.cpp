#include "halverd/tiltfilter.h"

#include <cmath>

#include "halverd/finite.h"
#include "vexel/core/alloc.h"
#include "vexel/core/guard.h"

namespace halverd {

namespace {

constexpr double kCornerRadians = 4084.070449666731;  // 2 pi 650
constexpr float kTiltToExponent = 0.050171666f;
// Four times the reachable tilt; keeps the band gains finite for any input.
constexpr float kTiltLimit = 48.0f;

struct Offsets {
  float low, high;
};

Offsets targetOffsets(float tilt) {
  float t = clampFinite(tilt, -kTiltLimit, kTiltLimit);
  float low = t > 0.0f ? -5.0f * t : -t;
  float high = t > 0.0f ? t : 5.0f * t;
  return {float(std::expm1(double(low * kTiltToExponent))), float(std::expm1(double(high * kTiltToExponent)))};
}

}  // namespace

void TiltFilter::reset(float sampleRate, int32_t maxFrames) {
  if (maxFrames < 0) vexel::fatalTrap("TiltFilter: negative maxFrames");
  lowLeft_ = 0.0;
  lowRight_ = 0.0;
  // Three times the rate, not two: the corner lands near 434 Hz rather than 650 Hz.
  const double k = double(3.0f * sampleRate);
  const double d = 1.0 / (kCornerRadians + k);
  inputCoefficient_ = 8168.140899333462 * d;
  feedbackCoefficient_ = (k - kCornerRadians) * d;
  lowSmoother_.reset(0.0f, 0.02f, sampleRate);
  highSmoother_.reset(0.0f, 0.02f, sampleRate);
  fresh_ = true;
  if (maxFrames == 0) {
    release();
  } else {
    lowGains_.resize(size_t(maxFrames));
    highGains_.resize(size_t(maxFrames));
  }
}

void TiltFilter::release() {
  lowGains_.release();
  highGains_.release();
}

void TiltFilter::process(float* left, float* right, float tilt, int32_t frames) {
  if (frames <= 0) return;
  frames = vexel::guardRange(frames, 1, int32_t(lowGains_.size()), "TiltFilter: block longer than the reset's maxFrames");
  const Offsets target = targetOffsets(tilt);
  if (fresh_) {
    lowSmoother_.jumpTo(target.low);
    highSmoother_.jumpTo(target.high);
    fresh_ = false;
  }
  double* low = lowGains_.data();
  double* high = highGains_.data();
  for (int32_t i = 0; i < frames; ++i) {
    low[i] = double(lowSmoother_.step(target.low));
    high[i] = double(highSmoother_.step(target.high));
  }
  filterChannel(left, lowLeft_, frames);
  filterChannel(right, lowRight_, frames);
}

void TiltFilter::filterChannel(float* samples, double& lowPass, int32_t frames) const {
  const double* low = lowGains_.data();
  const double* high = highGains_.data();
  const double a = inputCoefficient_, b = feedbackCoefficient_;
  double lp = lowPass;
  for (int32_t i = 0; i < frames; ++i) {
    double x = double(samples[i]);
    // The +1e-10 -1e-10 pair rounds a decaying state to zero instead of into denormals.
    lp = b * lp + a * x;
    lp += 1e-10;
    lp -= 1e-10;
    samples[i] = float(((x - lp) * high[i]) + ((low[i] * lp) + x));
  }
  lowPass = std::isfinite(lp) ? lp : 0.0;  // an overflowed state starts again from silence
}

}  // namespace halverd
