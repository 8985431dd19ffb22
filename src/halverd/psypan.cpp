#include "halverd/psypan.h"

#include <bit>
#include <cmath>

#include <emmintrin.h>

#include "halverd/design_frequency.h"
#include "halverd/finite.h"
#include "halverd/shelf_amplitude.h"
#include "tolvar/dsp/ieeemath.h"
#include "vexel/core/alloc.h"
#include "vexel/core/convert.h"
#include "vexel/core/guard.h"

namespace ieee = tolvar::dsp::ieee;

namespace halverd {

namespace {

using tolvar::dsp::BiquadSection;

constexpr double kHalfPi = 1.5707963267948966;
constexpr double kQuarterPi = 0.7853981633974483;
constexpr double kShelfRadians = 25333.803158548093;  // 2 pi 4032
// Below about 50 Hz the ring would be too short for the smallest delay and the taps.
constexpr int32_t kSmallestHistory = 8;
// Every read is more than 2 samples back, so the newest tap r(e + 3) is never ahead of
// the newest sample.
constexpr float kSmallestRead = 0x1.000002p+1f;  // the float just above 2
// The LFO reaches about +-2; beyond +-4 the head shadow would only grow without bound.
constexpr float kPanLimit = 4.0f;
constexpr float kAmountLimit = 4.0f;
constexpr float kGainLimit = 1e4f;

// Six-tap weights: rows w0..w5, columns the powers 1, f .. f^5.
constexpr float kTaps[6][6] = {
    {0.0f, 1.0f / 12, -1.0f / 24, -3.0f / 8, 13.0f / 24, -5.0f / 24},
    {0.0f, -2.0f / 3, 2.0f / 3, 13.0f / 8, -8.0f / 3, 25.0f / 24},
    {1.0f, 0.0f, -5.0f / 4, -35.0f / 12, 21.0f / 4, -25.0f / 12},
    {0.0f, 2.0f / 3, 2.0f / 3, 11.0f / 4, -31.0f / 6, 25.0f / 12},
    {0.0f, -1.0f / 12, -1.0f / 24, -11.0f / 8, 61.0f / 24, -25.0f / 24},
    {0.0f, 0.0f, 0.0f, 7.0f / 24, -1.0f / 2, 5.0f / 24},
};

// The same table by powers, the six weights side by side (two lanes spare), so that
// vector lanes evaluate all six polynomials at once.
struct TapColumns {
  alignas(16) float power[6][8];
};
constexpr TapColumns kTapColumns = [] {
  TapColumns t = {};
  for (int k = 0; k < 6; ++k)
    for (int p = 0; p < 6; ++p) t.power[p][k] = kTaps[k][p];
  return t;
}();

// Each channel times its gains, sample by sample; the channels and gains are distinct
// buffers, so one loop serves all of them at one frame and in vector lanes.
void applyGains(float* __restrict a, float* __restrict b, float* __restrict c, float* __restrict d,
                const float* __restrict ga, const float* __restrict gb, const float* __restrict gc,
                const float* __restrict gd, int32_t frames) {
  for (int32_t j = 0; j < frames; ++j) {
    a[j] *= ga[j];
    b[j] *= gb[j];
    c[j] *= gc[j];
    d[j] *= gd[j];
  }
}

// The reads of a settled whole delay from the oldest on: at fraction +0 the weights are
// 0, 0, 1, 0, 0, 0 and the six-tap sum is the sample plus 0.0f, which turns -0 into +0 as
// the sum does.
void copyRun(const float* from, float* out, int32_t frames) {
  if (frames == 1)  // a host's one-frame calls: the vector loop's set-up would cost more
    out[0] = from[0] + 0.0f;
  else
    for (int32_t j = 0; j < frames; ++j) out[j] = from[j] + 0.0f;
}

// floor of a read position: whole samples back, far inside the 64-bit integers; without
// SSE4.1 std::floor is a library call.
double floorOf(double x) {
  const double t = double(int64_t(x));
  return t > x ? t - 1.0 : t;
}

// The six-tap sum around r, r[k - 2] weighted by w[k], in tap order.
float tapSum(const float* w, const float* r) {
  float sum = 0.0f;
  for (int k = 0; k < 6; ++k) sum += w[k] * r[k - 2];
  return sum;
}

}  // namespace

void PsyPan::reset(float sampleRate, int32_t maxFrames) {
  if (maxFrames < 0) vexel::fatalTrap("PsyPan: negative maxFrames");
  part();
  sampleRate_ = sampleRate;
  int32_t history = vexel::saturateToInt32(0.16f * sampleRate);
  if (int64_t(history) + maxFrames < 0) vexel::fatalTrap("PsyPan: negative ring capacity");
  if (history < kSmallestHistory) history = kSmallestHistory;
  if (int64_t(history) + maxFrames > INT32_MAX) vexel::fatalOutOfMemory();
  const int32_t capacity = history + maxFrames;
  ringLeft_.initialize(capacity);
  ringRight_.initialize(capacity);
  maxFrames_ = maxFrames;
  largestTarget_ = float(history - 2);
  largestRead_ = float(capacity - 3);

  delayLeft_.reset(2.0f, 0.017f, sampleRate);
  delayRight_.reset(2.0f, 0.017f, sampleRate);
  levels_.design(30.0f, double(sampleRate));
  const float half[BesselRamps::kLanes] = {0.5f, 0.5f, 0.5f, 0.5f};
  levels_.prime(half);
  shelves_ = {};
  shelfGlide_ = 1.0 - ieee::exp(-1.0 / (double(0.04f) * double(sampleRate)));
  const double w = designOmega(kShelfRadians, double(sampleRate));
  shelfAlpha_ = ieee::sin(w) / 1.04;
  shelfCos_ = ieee::cos(w);
  cached_ = false;
  fresh_ = true;
  if (maxFrames == 0)
    scratch_.release();
  else
    scratch_.resize(size_t(BesselRamps::kLanes) * size_t(maxFrames));
}

void PsyPan::release() {
  part();
  ringLeft_.release();
  ringRight_.release();
  scratch_.release();
  maxFrames_ = 0;
}

PsyPan::DelayTargets PsyPan::delayTargets(float pan, float delayAmount) const {
  const float pc = clampFinite(pan, -1.0f, 1.0f);
  const float amount = clampFinite(delayAmount, 0.0f, kAmountLimit);
  // Near the centre each ear's offset below stays under a quarter of a sample (|sin(pi pc
  // / 2)| <= pi / 2 |pc|; the margin is far beyond the roundings), so the far ear waits
  // less than half a sample more, which rounds to none: both ears wait the latency alone,
  // without the cosine.
  if (std::fabs(double(sampleRate_) * 0.5 * double(amount) * 0.0007 * kHalfPi * double(pc)) < 0.249) {
    const float t = float(kLatencySamples) < largestTarget_ ? float(kLatencySamples) : largestTarget_;
    return {t, t};
  }
  const double x = ieee::cos(kHalfPi * double(pc - 1.0f));  // sin(pi pc / 2)
  const float itd = float(double(amount) * (x * 0.0007));  // seconds
  const float dL = sampleRate_ * (0.5f * itd);
  const float dR = sampleRate_ * (-0.5f * itd);
  const float m = dR < dL ? dR : dL;
  // The far ear waits |itd| fs more, rounded half up; both wait the latency.
  auto whole = [&](float d) {
    float t = float(vexel::saturateToInt32(d + 0.5f - m) + kLatencySamples);
    return t < largestTarget_ ? t : largestTarget_;
  };
  return {whole(dL), whole(dR)};
}

void PsyPan::shelfDesigns(float leftDb, float rightDb, BiquadSection& left, BiquadSection& right) const {
  double amplitudes[2];
  shelfAmplitudes(double(leftDb), double(rightDb), amplitudes[0], amplitudes[1]);
  // High shelves, quality 0.52: the two ears' designs side by side, each lane the steps of
  // one design.
  const __m128d one = _mm_set1_pd(1.0), two = _mm_set1_pd(2.0);
  const __m128d a = _mm_loadu_pd(amplitudes);
  const __m128d c = _mm_set1_pd(shelfCos_);
  const __m128d beta = _mm_mul_pd(_mm_mul_pd(two, _mm_sqrt_pd(a)), _mm_set1_pd(shelfAlpha_));
  const __m128d up = _mm_add_pd(a, one), down = _mm_sub_pd(a, one);
  const __m128d downC = _mm_mul_pd(down, c), upC = _mm_mul_pd(up, c);
  const __m128d a0 = _mm_add_pd(_mm_sub_pd(up, downC), beta);
  auto held = [a0](__m128d v) { return _mm_cvtps_pd(_mm_cvtpd_ps(_mm_div_pd(v, a0))); };
  const __m128d b0 = held(_mm_mul_pd(a, _mm_add_pd(_mm_add_pd(up, downC), beta)));
  const __m128d b1 = held(_mm_mul_pd(_mm_mul_pd(_mm_set1_pd(-2.0), a), _mm_add_pd(down, upC)));
  const __m128d b2 = held(_mm_mul_pd(a, _mm_sub_pd(_mm_add_pd(up, downC), beta)));
  const __m128d a1 = held(_mm_mul_pd(two, _mm_sub_pd(down, upC)));
  const __m128d a2 = held(_mm_sub_pd(_mm_sub_pd(up, downC), beta));
  double lanes[5][2];
  _mm_storeu_pd(lanes[0], b0);
  _mm_storeu_pd(lanes[1], b1);
  _mm_storeu_pd(lanes[2], b2);
  _mm_storeu_pd(lanes[3], a1);
  _mm_storeu_pd(lanes[4], a2);
  auto section = [&lanes](float gainDb, int lane) {
    if (gainDb == 0.0f) return tolvar::dsp::kIdentitySection;
    return BiquadSection{lanes[0][lane], lanes[1][lane], lanes[2][lane], lanes[3][lane], lanes[4][lane]};
  };
  left = section(leftDb, 0);
  right = section(rightDb, 1);
}

int32_t PsyPan::tapsFor(float delay, TapWeights& cache) const {
  // Limited to the written history whatever the smoother holds (NaN included).
  float d = delay > kSmallestRead ? delay : kSmallestRead;
  d = d < largestRead_ ? d : largestRead_;
  const double back = -double(d);
  const double e = floorOf(back);
  const float f = float(back - e);
  const uint32_t fractionBits = std::bit_cast<uint32_t>(f);
  if (fractionBits != cache.fractionBits) {
    const float f2 = f * f, f3 = f2 * f, f4 = f3 * f, f5 = f4 * f;
    // Each lane one weight, c0 + c1 f + c2 f^2 + ... + c5 f^5 added in that order.
    const __m128 powers[5] = {_mm_set1_ps(f), _mm_set1_ps(f2), _mm_set1_ps(f3), _mm_set1_ps(f4), _mm_set1_ps(f5)};
    for (int h = 0; h < 8; h += 4) {
      __m128 w = _mm_load_ps(&kTapColumns.power[0][h]);
      for (int p = 1; p < 6; ++p) w = _mm_add_ps(w, _mm_mul_ps(_mm_load_ps(&kTapColumns.power[p][h]), powers[p - 1]));
      _mm_storeu_ps(cache.w + h, w);
    }
    cache.fractionBits = fractionBits;
  }
  return int32_t(e);
}

bool PsyPan::readsWhole(const tolvar::dsp::SnappingSmoother& delay, float target, int32_t frames) const {
  const float v = delay.value();
  // Every step returns v unchanged, and every read v + back is a whole number inside the
  // limits, so its fraction is +0. v is below 2^24 before it is truncated.
  return target - v == 0.0f && v >= 3.0f && v + float(frames) < 16777216.0f && v == float(int32_t(v)) &&
         v + float(frames - 1) <= largestRead_;
}

void PsyPan::copyWhole(const vexel::dsp::DelayLine& ring, float delay, TapWeights& cache, float* out,
                       int32_t frames) const {
  copyRun(ring.newest() - (int32_t(delay) + frames - 1), out, frames);
  if (cache.fractionBits != 0) tapsFor(delay, cache);  // the weights the last read leaves
}

PsyPan::DelayTargets PsyPan::cachedDelayTargets(float pan, float delayAmount) {
  const uint32_t panBits = std::bit_cast<uint32_t>(pan);
  const uint32_t amountBits = std::bit_cast<uint32_t>(delayAmount);
  if (!cached_ || panBits != delayCache_.panBits || amountBits != delayCache_.amountBits)
    delayCache_ = {panBits, amountBits, delayTargets(pan, delayAmount)};
  return delayCache_.targets;
}

void PsyPan::process(float* left, float* right, float pan, float delayAmount, float spectralAmount,
                     float levelAmount, float outputGain, int32_t frames) {
  if (frames <= 0) return;
  part();
  frames = vexel::guardRange(frames, 1, maxFrames_, "PsyPan: block longer than the reset's maxFrames");
  ringLeft_.feedBuffer(left, frames);
  ringRight_.feedBuffer(right, frames);
  const DelayTargets target = cachedDelayTargets(pan, delayAmount);
  if (fresh_) {
    delayLeft_.jumpTo(target.left);
    delayRight_.jumpTo(target.right);
  }
  if (readsWhole(delayLeft_, target.left, frames) && readsWhole(delayRight_, target.right, frames)) {
    copyWhole(ringLeft_, delayLeft_.value(), tapsLeft_, left, frames);
    copyWhole(ringRight_, delayRight_.value(), tapsRight_, right, frames);
  } else {
    for (int32_t j = 0; j < frames; ++j) {
      const float back = float(frames - 1 - j);
      const float vL = delayLeft_.step(target.left);
      const float vR = delayRight_.step(target.right);
      const int32_t eL = tapsFor(vL + back, tapsLeft_);
      const int32_t eR = tapsFor(vR + back, tapsRight_);
      left[j] = tapSum(tapsLeft_.w, ringLeft_.newest() + eL);
      right[j] = tapSum(tapsRight_.w, ringRight_.newest() + eR);
    }
  }
  shadeAndLevel(left, right, pan, spectralAmount, levelAmount, outputGain, frames);
}

bool PsyPan::readsLike(const PsyPan& other) const {
  auto same = [](float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); };
  return maxFrames_ == other.maxFrames_ && fresh_ == other.fresh_ && same(sampleRate_, other.sampleRate_) &&
         same(largestTarget_, other.largestTarget_) && same(largestRead_, other.largestRead_) &&
         ringLeft_.capacity() == other.ringLeft_.capacity() && ringLeft_.index() == other.ringLeft_.index() &&
         ringRight_.capacity() == other.ringRight_.capacity() && ringRight_.index() == other.ringRight_.index() &&
         same(delayLeft_.value(), other.delayLeft_.value()) && same(delayRight_.value(), other.delayRight_.value()) &&
         same(delayLeft_.coefficient(), other.delayLeft_.coefficient()) &&
         same(delayRight_.coefficient(), other.delayRight_.coefficient()) &&
         tapsLeft_.fractionBits == other.tapsLeft_.fractionBits &&
         tapsRight_.fractionBits == other.tapsRight_.fractionBits;
}

void PsyPan::part() {
  if (!partner_) return;
  PsyPan& first = leads_ ? *this : *partner_;
  PsyPan& second = leads_ ? *partner_ : *this;
  // What the second panner's own reads, designs and ramps would have left.
  second.delayLeft_ = first.delayLeft_;
  second.delayRight_ = first.delayRight_;
  second.tapsLeft_ = first.tapsLeft_;
  second.tapsRight_ = first.tapsRight_;
  second.delayCache_ = first.delayCache_;
  second.shelfCache_ = first.shelfCache_;
  second.levels_.copyLane(0, first.levels_, 2);
  second.levels_.copyLane(1, first.levels_, 3);
  first.partner_ = second.partner_ = nullptr;
  first.leads_ = false;
}

void PsyPan::processPair(PsyPan& first, float* firstLeft, float* firstRight, float firstGain, PsyPan& second,
                         float* secondLeft, float* secondRight, float secondGain, float pan, float delayAmount,
                         float spectralAmount, float levelAmount, int32_t frames) {
  if (frames <= 0) return;
  const bool paired = first.partner_ == &second && first.leads_;
  if (!paired) {
    first.part();
    second.part();
    if (!first.readsLike(second)) {
      first.process(firstLeft, firstRight, pan, delayAmount, spectralAmount, levelAmount, firstGain, frames);
      second.process(secondLeft, secondRight, pan, delayAmount, spectralAmount, levelAmount, secondGain, frames);
      return;
    }
  }
  frames = vexel::guardRange(frames, 1, first.maxFrames_, "PsyPan: block longer than the reset's maxFrames");
  first.ringLeft_.feedBuffer(firstLeft, frames);
  first.ringRight_.feedBuffer(firstRight, frames);
  second.ringLeft_.feedBuffer(secondLeft, frames);
  second.ringRight_.feedBuffer(secondRight, frames);
  // The designs of a paired block whose inputs repeat are the ones the caches hold.
  const PairInputs inputs = {std::bit_cast<uint32_t>(pan),           std::bit_cast<uint32_t>(delayAmount),
                             std::bit_cast<uint32_t>(spectralAmount), std::bit_cast<uint32_t>(levelAmount),
                             std::bit_cast<uint32_t>(firstGain),      std::bit_cast<uint32_t>(secondGain)};
  const bool repeats = paired && inputs == first.pairInputs_;
  const DelayTargets target = repeats ? first.delayCache_.targets : first.cachedDelayTargets(pan, delayAmount);
  if (first.fresh_) {
    first.delayLeft_.jumpTo(target.left);
    first.delayRight_.jumpTo(target.right);
  }
  const float* newestFirstLeft = first.ringLeft_.newest();
  const float* newestFirstRight = first.ringRight_.newest();
  const float* newestSecondLeft = second.ringLeft_.newest();
  const float* newestSecondRight = second.ringRight_.newest();
  // Whole reads of a paired block of the same length toward the same targets stay whole:
  // the delays stood still on them.
  const WholeReads reads = {std::bit_cast<uint32_t>(target.left), std::bit_cast<uint32_t>(target.right), frames};
  const bool whole = (paired && reads == first.wholeReads_) ||
                     (first.readsWhole(first.delayLeft_, target.left, frames) &&
                      first.readsWhole(first.delayRight_, target.right, frames));
  first.wholeReads_ = whole ? reads : WholeReads{};
  if (whole) {
    const float vL = first.delayLeft_.value(), vR = first.delayRight_.value();
    const int32_t backL = int32_t(vL) + frames - 1, backR = int32_t(vR) + frames - 1;
    copyRun(newestFirstLeft - backL, firstLeft, frames);
    copyRun(newestSecondLeft - backL, secondLeft, frames);
    copyRun(newestFirstRight - backR, firstRight, frames);
    copyRun(newestSecondRight - backR, secondRight, frames);
    if (first.tapsLeft_.fractionBits != 0) first.tapsFor(vL, first.tapsLeft_);
    if (first.tapsRight_.fractionBits != 0) first.tapsFor(vR, first.tapsRight_);
  } else {
    for (int32_t j = 0; j < frames; ++j) {
      const float back = float(frames - 1 - j);
      const float vL = first.delayLeft_.step(target.left);
      const float vR = first.delayRight_.step(target.right);
      const int32_t eL = first.tapsFor(vL + back, first.tapsLeft_);
      const int32_t eR = first.tapsFor(vR + back, first.tapsRight_);
      firstLeft[j] = tapSum(first.tapsLeft_.w, newestFirstLeft + eL);
      secondLeft[j] = tapSum(first.tapsLeft_.w, newestSecondLeft + eL);
      firstRight[j] = tapSum(first.tapsRight_.w, newestFirstRight + eR);
      secondRight[j] = tapSum(first.tapsRight_.w, newestSecondRight + eR);
    }
  }
  // Both panners' shelves in one pass (the same rate, so the same glide); the second's
  // design is the first's, made from the same values at the same rate.
  const bool shelvesRepeat = repeats || !first.prepareShelves(pan, spectralAmount);
  if (second.fresh_) second.shelves_.jumpTo(&first.shelfCache_.left, &first.shelfCache_.right, 1);
  const tolvar::dsp::BiquadSection* const shelves[4] = {&first.shelfCache_.left, &first.shelfCache_.right,
                                                        &first.shelfCache_.left, &first.shelfCache_.right};
  const float* const shadeIn[4] = {firstLeft, firstRight, secondLeft, secondRight};
  float* const shadeOut[4] = {firstLeft, firstRight, secondLeft, secondRight};
  runGlidingQuad(first.shelves_, second.shelves_, shadeIn, shadeOut, shelves, 1, first.shelfGlide_, shelvesRepeat,
                 frames);
  // The four level ramps side by side (alike in design and freshness, as the two rates
  // and reset states are): the first panner's in lanes 0 and 1, the second's in lanes 2
  // and 3, where they stay while the two are paired.
  LevelTargets a = {first.levelCache_.left, first.levelCache_.right};
  LevelTargets b = {second.levelCache_.left, second.levelCache_.right};
  if (!repeats) {
    a = first.levelTargets(pan, levelAmount, firstGain);
    b = a;
    if (inputs.firstGain == inputs.secondGain) {
      second.levelCache_ = first.levelCache_;
      second.cached_ = true;
    } else {
      b = second.levelTargets(pan, levelAmount, secondGain);
    }
  }
  const float targets[BesselRamps::kLanes] = {a.left, a.right, b.left, b.right};
  BesselRamps& ramps = first.levels_;
  if (!paired) {
    ramps.copyLane(2, second.levels_, 0);
    ramps.copyLane(3, second.levels_, 1);
  }
  if (first.fresh_) {
    ramps.prime(targets);
    first.fresh_ = second.fresh_ = false;
  }
  float* gain[BesselRamps::kLanes];
  for (int32_t lane = 0; lane < BesselRamps::kLanes; ++lane)
    gain[lane] = first.scratch_.data() + size_t(lane) * first.maxFrames_;
  ramps.process(targets, gain, frames);
  applyGains(firstLeft, firstRight, secondLeft, secondRight, gain[0], gain[1], gain[2], gain[3], frames);
  first.partner_ = &second;
  second.partner_ = &first;
  first.leads_ = true;
  first.pairInputs_ = inputs;
}

void PsyPan::shade(float* left, float* right, float pan, float spectralAmount, int32_t frames) {
  prepareShelves(pan, spectralAmount);
  runGlidingPair(shelves_, left, right, left, right, &shelfCache_.left, &shelfCache_.right, 1, shelfGlide_, frames);
}

bool PsyPan::prepareShelves(float pan, float spectralAmount) {
  const float panLimited = clampFinite(pan, -kPanLimit, kPanLimit);
  const float spectral = clampFinite(spectralAmount, 0.0f, kAmountLimit);
  // Head shadow: the far ear loses highs, the near ear gains a little; the unclamped pan
  // lets the LFO push the shadow further.
  float shadowLeftDb = panLimited < 0.0f ? panLimited * -3.221f : panLimited * -12.07f;
  float shadowRightDb = panLimited < 0.0f ? panLimited * 12.07f : panLimited * 3.221f;
  shadowLeftDb *= spectral;
  shadowRightDb *= spectral;
  const uint32_t leftDbBits = std::bit_cast<uint32_t>(shadowLeftDb);
  const uint32_t rightDbBits = std::bit_cast<uint32_t>(shadowRightDb);
  const bool redesign = !cached_ || leftDbBits != shelfCache_.leftDbBits || rightDbBits != shelfCache_.rightDbBits;
  if (redesign) {
    shelfCache_.leftDbBits = leftDbBits;
    shelfCache_.rightDbBits = rightDbBits;
    shelfDesigns(shadowLeftDb, shadowRightDb, shelfCache_.left, shelfCache_.right);
  }
  if (fresh_) shelves_.jumpTo(&shelfCache_.left, &shelfCache_.right, 1);
  return redesign;
}

PsyPan::LevelTargets PsyPan::levelTargets(float pan, float levelAmount, float outputGain) {
  const float pc = clampFinite(pan, -1.0f, 1.0f);
  const float level = clampFinite(levelAmount, 0.0f, kAmountLimit);
  const float gain = clampFinite(outputGain, -kGainLimit, kGainLimit);
  // Level law: unity at the centre, the near ear E times the far ear at the sides.
  const uint32_t levelBits = std::bit_cast<uint32_t>(level);
  const uint32_t pcBits = std::bit_cast<uint32_t>(pc);
  const uint32_t gainBits = std::bit_cast<uint32_t>(gain);
  if (!cached_ || levelBits != levelCache_.levelBits || pcBits != levelCache_.panBits || gainBits != levelCache_.gainBits) {
    const float e = ieee::exp(level * 4.1f * 0.115129255f);
    const float g = 1.4142135f / ((e - 1.0f) + 1.4142135f);
    const float s = (1.0f - g) * 1.4142135f;
    levelCache_ = {levelBits, pcBits, gainBits,
                   float(ieee::cos(double(pc + 1.0f) * kQuarterPi) * double(s) + double(g)) * gain,
                   float(ieee::cos(double(pc - 1.0f) * kQuarterPi) * double(s) + double(g)) * gain};
  }
  cached_ = true;
  return {levelCache_.left, levelCache_.right};
}

void PsyPan::shadeAndLevel(float* left, float* right, float pan, float spectralAmount, float levelAmount,
                           float outputGain, int32_t frames) {
  shade(left, right, pan, spectralAmount, frames);
  const LevelTargets t = levelTargets(pan, levelAmount, outputGain);
  const float targets[BesselRamps::kLanes] = {t.left, t.right, t.left, t.right};
  float* gain[BesselRamps::kLanes];
  for (int32_t lane = 0; lane < BesselRamps::kLanes; ++lane) gain[lane] = scratch_.data() + size_t(lane) * maxFrames_;
  if (fresh_) {
    levels_.prime(targets);
    fresh_ = false;
  }
  levels_.process(targets, gain, frames);
  for (int32_t j = 0; j < frames; ++j) {
    left[j] *= gain[0][j];
    right[j] *= gain[1][j];
  }
}

}  // namespace halverd
