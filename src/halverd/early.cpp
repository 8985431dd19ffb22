#include "halverd/early.h"

#include <emmintrin.h>

#include <cmath>
#include <numbers>

#include "halverd/reverb_limits.h"
#include "tolvar/dsp/ieeemath.h"
#include "vexel/core/convert.h"

namespace ieee = tolvar::dsp::ieee;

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

namespace {

// Lane 0 of v, and lane 1.
inline float lane0(__m128 v) { return _mm_cvtss_f32(v); }
inline float lane1(__m128 v) { return _mm_cvtss_f32(_mm_shuffle_ps(v, v, 1)); }

// AllpassDelay::read for a left and a right delay in lanes 0 and 1; state holds both
// interpolators' previous outputs.
inline __m128 readTwo(const AllpassDelay& left, const AllpassDelay& right, int32_t leftWhole, int32_t rightWhole,
                      __m128 eta, __m128& state) {
  const float* l = left.line.newest();
  const float* r = right.line.newest();
  const __m128 a = _mm_unpacklo_ps(_mm_load_ss(l - leftWhole), _mm_load_ss(r - rightWhole));
  const __m128 b = _mm_unpacklo_ps(_mm_load_ss(l - leftWhole - 1), _mm_load_ss(r - rightWhole - 1));
  state = _mm_sub_ps(_mm_add_ps(_mm_mul_ps(eta, a), b), _mm_mul_ps(eta, state));
  return state;
}

inline void feedTwo(AllpassDelay& left, AllpassDelay& right, __m128 v) {
  left.line.feedSample(lane0(v));
  right.line.feedSample(lane1(v));
}

}  // namespace

void NestedAllpass::processTwo(NestedAllpass& left, NestedAllpass& right, float* leftInOut, float* rightInOut,
                               const float* leftInnerSeconds, const float* rightInnerSeconds, AllpassDelay::Tap tap2,
                               AllpassDelay::Tap tap1, float g3, float g2, float g1, int32_t frames) {
  AllpassDelay* const l = left.level_;
  AllpassDelay* const r = right.level_;
  __m128 state1 = _mm_setr_ps(l[0].state, r[0].state, 0.0f, 0.0f);
  __m128 state2 = _mm_setr_ps(l[1].state, r[1].state, 0.0f, 0.0f);
  __m128 state3 = _mm_setr_ps(l[2].state, r[2].state, 0.0f, 0.0f);
  const __m128 eta1 = _mm_set1_ps(tap1.eta), eta2 = _mm_set1_ps(tap2.eta);
  const __m128 vg1 = _mm_set1_ps(g1), vg2 = _mm_set1_ps(g2), vg3 = _mm_set1_ps(g3);
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128 keep1 = _mm_sub_ps(one, _mm_mul_ps(vg1, vg1)), keep2 = _mm_sub_ps(one, _mm_mul_ps(vg2, vg2));
  const __m128 keep3 = _mm_sub_ps(one, _mm_mul_ps(vg3, vg3));
  const __m128 rate = _mm_setr_ps(l[2].sampleRate, r[2].sampleRate, 0.0f, 0.0f);
  for (int32_t i = 0; i < frames; ++i) {
    // AllpassDelay::tapAt for both innermost delays.
    const __m128 seconds = _mm_unpacklo_ps(_mm_load_ss(leftInnerSeconds + i), _mm_load_ss(rightInnerSeconds + i));
    const __m128 t = _mm_sub_ps(_mm_mul_ps(seconds, rate), one);
    const __m128i whole = _mm_cvttps_epi32(t);
    const __m128 eta3 = _mm_sub_ps(one, _mm_sub_ps(t, _mm_cvtepi32_ps(whole)));
    const int32_t wholeL = _mm_cvtsi128_si32(whole), wholeR = _mm_cvtsi128_si32(_mm_shuffle_epi32(whole, 1));

    const __m128 x = _mm_unpacklo_ps(_mm_load_ss(leftInOut + i), _mm_load_ss(rightInOut + i));
    const __m128 r1 = readTwo(l[0], r[0], tap1.whole, tap1.whole, eta1, state1);
    const __m128 r2 = readTwo(l[1], r[1], tap2.whole, tap2.whole, eta2, state2);
    const __m128 r3 = readTwo(l[2], r[2], wholeL, wholeR, eta3, state3);
    const __m128 u1 = _mm_sub_ps(x, _mm_mul_ps(vg1, r1));
    const __m128 u2 = _mm_sub_ps(u1, _mm_mul_ps(vg2, r2));
    feedTwo(l[2], r[2], _mm_sub_ps(u2, _mm_mul_ps(vg3, r3)));
    feedTwo(l[1], r[1], _mm_add_ps(_mm_mul_ps(keep3, r3), _mm_mul_ps(vg3, u2)));
    feedTwo(l[0], r[0], _mm_add_ps(_mm_mul_ps(keep2, r2), _mm_mul_ps(vg2, u1)));
    const __m128 y = _mm_add_ps(_mm_mul_ps(keep1, r1), _mm_mul_ps(vg1, x));
    leftInOut[i] = lane0(y);
    rightInOut[i] = lane1(y);
  }
  l[0].state = lane0(state1);
  r[0].state = lane1(state1);
  l[1].state = lane0(state2);
  r[1].state = lane1(state2);
  l[2].state = lane0(state3);
  r[2].state = lane1(state3);
}

void EarlyDiffuser::reset(float sampleRate, float maxSize, int32_t maxFrames) {
  left_.reset(sampleRate, maxSize * kLineSecondsPerSize);
  right_.reset(sampleRate, maxSize * kLineSecondsPerSize);
  const float theta = float(2.0 * std::numbers::pi / double(sampleRate)) * kOscillatorHz;
  rotationCos_ = ieee::cos(theta);
  rotationSin_ = ieee::sin(theta);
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
  // The oscillator buffers become the innermost delays in seconds.
  for (int32_t i = 0; i < frames; ++i) {
    sine[i] = float((double(sine[i] * kSweep) + 1.0) * inner);
    cosine[i] = float((double(cosine[i] * kSweep) + 1.0) * inner);
  }
  NestedAllpass::processTwo(left_, right_, left, right, sine, cosine, tap2, tap1, 0.0f, g2, g1, frames);
}

}  // namespace halverd
