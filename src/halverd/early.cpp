#include "halverd/early.h"

#include <emmintrin.h>

#include <algorithm>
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
  // A run of frames no longer than every read's delay + 1 reads only samples stored before
  // it, so each line's feeds of the run are stored together at its end.
  constexpr int32_t kLongestRun = 64;
  for (int32_t start = 0; start < frames;) {
    int32_t run = std::min({frames - start, kLongestRun, std::max(1, std::min(tap1.whole, tap2.whole) + 1)});
    // AllpassDelay::tapAt for both innermost delays of the run's frames.
    __m128 eta3[kLongestRun];
    int32_t wholeL[kLongestRun], wholeR[kLongestRun];
    for (int32_t u = 0; u < run; ++u) {
      const int32_t i = start + u;
      const __m128 seconds = _mm_unpacklo_ps(_mm_load_ss(leftInnerSeconds + i), _mm_load_ss(rightInnerSeconds + i));
      const __m128 t = _mm_sub_ps(_mm_mul_ps(seconds, rate), one);
      const __m128i whole = _mm_cvttps_epi32(t);
      eta3[u] = _mm_sub_ps(one, _mm_sub_ps(t, _mm_cvtepi32_ps(whole)));
      wholeL[u] = _mm_cvtsi128_si32(whole);
      wholeR[u] = _mm_cvtsi128_si32(_mm_shuffle_epi32(whole, 1));
      run = std::min(run, std::max(1, std::min(wholeL[u], wholeR[u]) + 1));
    }
    // Frame u of the run reads newest()[u - delay] of each line as it stood at the run's start.
    const float* const l1 = l[0].line.newest() - tap1.whole;
    const float* const r1 = r[0].line.newest() - tap1.whole;
    const float* const l2 = l[1].line.newest() - tap2.whole;
    const float* const r2 = r[1].line.newest() - tap2.whole;
    const float* const l3 = l[2].line.newest();
    const float* const r3 = r[2].line.newest();
    float feeds[6][kLongestRun];  // levels 3, 2, 1 (innermost first), left then right
    auto readTwo = [](const float* a, const float* b, int32_t at, __m128 eta, __m128& state) {
      const __m128 near = _mm_unpacklo_ps(_mm_load_ss(a + at), _mm_load_ss(b + at));
      const __m128 far = _mm_unpacklo_ps(_mm_load_ss(a + at - 1), _mm_load_ss(b + at - 1));
      state = _mm_sub_ps(_mm_add_ps(_mm_mul_ps(eta, near), far), _mm_mul_ps(eta, state));
      return state;
    };
    auto stash = [&](int level, int32_t u, __m128 v) {
      _mm_store_ss(feeds[2 * level] + u, v);
      _mm_store_ss(feeds[2 * level + 1] + u, _mm_shuffle_ps(v, v, 1));
    };
    for (int32_t u = 0; u < run; ++u) {
      const int32_t i = start + u;
      const __m128 x = _mm_unpacklo_ps(_mm_load_ss(leftInOut + i), _mm_load_ss(rightInOut + i));
      const __m128 y1 = readTwo(l1, r1, u, eta1, state1);
      const __m128 y2 = readTwo(l2, r2, u, eta2, state2);
      // The innermost reads differ per channel and frame: a pair of pointers a frame.
      const __m128 near3 = _mm_unpacklo_ps(_mm_load_ss(l3 + u - wholeL[u]), _mm_load_ss(r3 + u - wholeR[u]));
      const __m128 far3 = _mm_unpacklo_ps(_mm_load_ss(l3 + u - wholeL[u] - 1), _mm_load_ss(r3 + u - wholeR[u] - 1));
      state3 = _mm_sub_ps(_mm_add_ps(_mm_mul_ps(eta3[u], near3), far3), _mm_mul_ps(eta3[u], state3));
      const __m128 y3 = state3;
      const __m128 u1 = _mm_sub_ps(x, _mm_mul_ps(vg1, y1));
      const __m128 u2 = _mm_sub_ps(u1, _mm_mul_ps(vg2, y2));
      stash(0, u, _mm_sub_ps(u2, _mm_mul_ps(vg3, y3)));
      stash(1, u, _mm_add_ps(_mm_mul_ps(keep3, y3), _mm_mul_ps(vg3, u2)));
      stash(2, u, _mm_add_ps(_mm_mul_ps(keep2, y2), _mm_mul_ps(vg2, u1)));
      const __m128 y = _mm_add_ps(_mm_mul_ps(keep1, y1), _mm_mul_ps(vg1, x));
      _mm_store_ss(leftInOut + i, y);
      _mm_store_ss(rightInOut + i, _mm_shuffle_ps(y, y, 1));
    }
    for (int level = 0; level < 3; ++level) {
      l[2 - level].line.feedBuffer(feeds[2 * level], run);
      r[2 - level].line.feedBuffer(feeds[2 * level + 1], run);
    }
    start += run;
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
  levelInputs_.forget();  // the taps follow the rate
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
  if (levelInputs_.changed({roomSize, earlyGain})) {
    tap2_ = left_.level(1).tapAt(kMiddleSeconds * roomSize);
    tap1_ = left_.level(0).tapAt(kOuterSeconds * roomSize);
    g2_ = kMiddleGain * earlyGain;
    g1_ = kOuterGain * earlyGain;
  }
  // The oscillator buffers become the innermost delays in seconds.
  for (int32_t i = 0; i < frames; ++i) {
    sine[i] = float((double(sine[i] * kSweep) + 1.0) * inner);
    cosine[i] = float((double(cosine[i] * kSweep) + 1.0) * inner);
  }
  if (frames == 1) {  // a 1-frame host call: each channel's own step (the bits processTwo gives)
    left[0] = left_.step(left[0], left_.level(2).tapAt(sine[0]), tap2_, tap1_, 0.0f, g2_, g1_);
    right[0] = right_.step(right[0], right_.level(2).tapAt(cosine[0]), tap2_, tap1_, 0.0f, g2_, g1_);
    return;
  }
  NestedAllpass::processTwo(left_, right_, left, right, sine, cosine, tap2_, tap1_, 0.0f, g2_, g1_, frames);
}

}  // namespace halverd
