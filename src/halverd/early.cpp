#include "halverd/early.h"

#include <cmath>
#include <numbers>

#include "halverd/reverb_limits.h"
#include "vexel/core/convert.h"

namespace halverd {
namespace {

// Innermost delay at room size 1 and its sweep; the lines hold the longest swept delay.
constexpr float kInnerSeconds = 0.00688f;
constexpr float kSweep = 0.006525f;
constexpr float kLineSecondsPerSize = 0.006924892f;  // kInnerSeconds x (1 + kSweep)
constexpr float kMiddleSeconds = 0.003968f;
constexpr float kOuterSeconds = 0.005232f;
constexpr float kMiddleGain = 0.33649f;
constexpr float kOuterGain = 0.506268f;

void resizeOrFree(vexel::Vec<float>& v, int32_t n) {
  if (n <= 0) {
    v.release();
  } else {
    v.resize(size_t(n));
  }
}

}  // namespace

void AllpassDelay::reset(float rate, int32_t capacity) {
  sampleRate = rate;
  line.initialize(capacity);
  state = 0.0f;
}

void NestedAllpass::reset(float sampleRate, float maxSeconds) {
  int32_t capacity = vexel::saturateToInt32(sampleRate * maxSeconds + 0.5f) + 1;
  for (AllpassDelay& level : level_) level.reset(sampleRate, capacity);
}

void NestedAllpass::release() {
  for (AllpassDelay& level : level_) level.line.release();
}

void EarlyDiffuser::reset(float sampleRate, float maxSize, int32_t maxFrames) {
  left_.reset(sampleRate, maxSize * kLineSecondsPerSize);
  right_.reset(sampleRate, maxSize * kLineSecondsPerSize);
  const float theta = float(2.0 * std::numbers::pi / double(sampleRate)) * kOscillatorHz;
  rotationCos_ = std::cos(theta);
  rotationSin_ = std::sin(theta);
  rotorX_ = 1.0f;
  rotorY_ = 0.0f;
  resizeOrFree(sineBuffer_, maxFrames);
  resizeOrFree(cosineBuffer_, maxFrames);
  maxSize_ = maxSize;
  maxFrames_ = maxFrames;
}

void EarlyDiffuser::release() {
  left_.release();
  right_.release();
  sineBuffer_.release();
  cosineBuffer_.release();
}

void EarlyDiffuser::process(float* left, float* right, int32_t frames, float roomSize, float earlyGain) {
  frames = requireFrames(frames, maxFrames_);
  roomSize = requireRoomSize(roomSize, maxSize_);

  const float c = rotationCos_, s = rotationSin_;
  float x = rotorX_, y = rotorY_;
  float* sine = sineBuffer_.data();
  float* cosine = cosineBuffer_.data();
  for (int32_t i = 0; i < frames; ++i) {
    float nx = c * x - s * y;
    float ny = s * x + c * y;
    x = nx;
    y = ny;
    sine[i] = y;
    cosine[i] = x;
  }
  // Once per call keeps the oscillator's radius from drifting.
  float radius = std::sqrt(x * x + y * y);
  rotorX_ = x / radius;
  rotorY_ = y / radius;

  double inner = double(kInnerSeconds * roomSize);
  // Only the innermost delay is swept; the outer two hold for the chunk (every level of
  // both channels runs at the same rate).
  const AllpassDelay::Tap tap2 = left_.level(1).tapAt(kMiddleSeconds * roomSize);
  const AllpassDelay::Tap tap1 = left_.level(0).tapAt(kOuterSeconds * roomSize);
  float g2 = kMiddleGain * earlyGain;
  float g1 = kOuterGain * earlyGain;
  for (int32_t i = 0; i < frames; ++i) {
    const AllpassDelay::Tap tapL = left_.level(2).tapAt(float((double(sine[i] * kSweep) + 1.0) * inner));
    const AllpassDelay::Tap tapR = right_.level(2).tapAt(float((double(cosine[i] * kSweep) + 1.0) * inner));
    left[i] = left_.step(left[i], tapL, tap2, tap1, 0.0f, g2, g1);
    right[i] = right_.step(right[i], tapR, tap2, tap1, 0.0f, g2, g1);
  }
}

}  // namespace halverd
