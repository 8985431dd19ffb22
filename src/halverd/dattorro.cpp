#include "halverd/dattorro.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <type_traits>

#include "halverd/crest_levels.h"
#include "halverd/lcg.h"
#include "halverd/reverb_limits.h"
#include "halverd/rooms.h"
#include "tolvar/dsp/besselsmoother.h"
#include "tolvar/dsp/ieeemath.h"
#include "vexel/core/convert.h"
#include "vexel/core/guard.h"

namespace ieee = tolvar::dsp::ieee;

namespace halverd {
namespace {

// Lengths are given in samples at the plate's original 29761 Hz.
constexpr float kReferenceRate = 29761.0f;
constexpr float kPerReferenceSample = 3.360102e-05f;  // 1 / 29761

constexpr float kDbToLn = 0.115129255f;  // ln 10 / 20

void resizeOrFree(vexel::Vec<float>& v, size_t n) {
  if (n == 0) {
    v.release();
  } else {
    v.resize(n);
  }
}

// --- input diffuser ---

struct InputStage {
  float capacityReference;  // samples at 29761 Hz the line is sized for
  float delaySeconds;       // at s = 1
  float gain;
};
constexpr InputStage kInputStages[DattorroInput::kStages] = {
    {142, 0.004771345f, 0.3439016f}, {107, 0.0035953093f, 0.3272612f},
    {379, 0.012734788f, 0.332808f},  {277, 0.009307483f, 0.2385124f},
    // The same lines, read 0.7658 times as long.
    {142, 0.003653896f, 0.554776f},  {107, 0.0027532878f, 0.527932f},
    {379, 0.0097523f, 0.53688f},     {277, 0.0071276706f, 0.384764f},
};

constexpr float kInputScalePerRoomSize = 0.8518f;  // the room section's s = 0.8518 x room size
constexpr float kEnvelopeSeconds = 0.32f;
constexpr float kEnvelopeSmoothingHz = 30.25f;

// --- tank ---

// Line lengths in seconds (4453, 3720, 4217 and 3163 samples at 29761 Hz) and their sum.
constexpr float kLineSeconds[4] = {0.14962535f, 0.1249958f, 0.14169551f, 0.10628003f};
constexpr float kLoopLineSeconds = 0.52259666f;
// All-pass lengths at 29761 Hz; the lines leave room for the modulation excursion.
constexpr float kAllpassReference[4] = {672, 908, 1800, 2656};
constexpr float kAllpassHeadroom = 86;
constexpr int32_t kReadMargin = 8;

// log2(750 Hz / band centre): the tail parameter tilts decay around 750 Hz.
constexpr float kTiltExponent[kBandCount] = {2.5849624f,  1.5849625f,  0.5849625f,  -0.4150375f,
                                             -1.4150375f, -2.4150376f, -3.4150376f, -4.4150376f};
// The crossover tree passes bands 1, 2, 4 and 7 through an odd number of high-passes.
constexpr float kBandPolarity[kBandCount] = {1, -1, -1, 1, -1, 1, 1, -1};

constexpr float kAirMetresPerSecond = 187.0f;  // path of air a second of line stands for
constexpr float kDecayExponentScale = 7.935f;
constexpr float kDecayPower = 0.11835f;
constexpr float kLongestTailSeconds = 45.0f;
constexpr float kCrossoverSpread = 0.12f;

// Output taps (samples at 29761 Hz) into the lines and into the all-passes' storage.
constexpr float kTapL[7] = {266, 2974, 1913, 1996, 1990, 187, 1066};
constexpr float kTapR[7] = {353, 3627, 1228, 2673, 2111, 335, 121};

int32_t scaledLength(float reference, float roomSize, float sampleRate) {
  return vexel::saturateToInt32(reference * roomSize * kPerReferenceSample * sampleRate + 0.5f);
}

// One input stage on one frame, in place.
inline void stepStage(AllpassDelay& stage, AllpassDelay::Tap tap, float stageGain, float envelope, float& inOut) {
  float x = inOut;
  float g = stageGain * envelope;
  float r = stage.read(tap);
  stage.line.feedSample(x - g * r);
  inOut = (1.0f - g * g) * r + g * x;
}

inline __m128 reversed(__m128 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 1, 2, 3)); }

// v moved up a lane, `in` (lane 0 of it) entering lane 0.
inline __m128 shiftedIn(__m128 v, __m128 in) {
  return _mm_move_ss(_mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(v), 4)), in);
}

// The wavefront, with stage k in lane k of two registers: step t takes stage k on frame
// t - k, so the stages' recursions run side by side and each stage still sees its frames
// in order, with stepStage's operations. Stage k's input arrives from stage k - 1's lane of
// the step before, so only the last stage's outputs are stored. In the first and last
// seven steps some lanes have no frame: they compute, but keep no state and store no feed,
// and what they pass on reaches only lanes that have no frame either. env has kStages - 1
// readable samples before and after its frames.
void runStagesInLanes(AllpassDelay* stages, const AllpassDelay::Tap* taps, const float* stageGains, const float* env,
                      float* io, int32_t frames) {
  constexpr int32_t kRamp = DattorroInput::kStages - 1;
  const int32_t steps = frames + kRamp;
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128 gainLo = _mm_loadu_ps(stageGains), gainHi = _mm_loadu_ps(stageGains + 4);
  const __m128 etaLo = _mm_setr_ps(taps[0].eta, taps[1].eta, taps[2].eta, taps[3].eta);
  const __m128 etaHi = _mm_setr_ps(taps[4].eta, taps[5].eta, taps[6].eta, taps[7].eta);
  const __m128i laneLo = _mm_setr_epi32(0, 1, 2, 3), laneHi = _mm_setr_epi32(4, 5, 6, 7);
  __m128 stateLo = _mm_setr_ps(stages[0].state, stages[1].state, stages[2].state, stages[3].state);
  __m128 stateHi = _mm_setr_ps(stages[4].state, stages[5].state, stages[6].state, stages[7].state);
  __m128 xLo = _mm_load_ss(io), xHi = _mm_setzero_ps();
  // A run of steps no longer than the shortest tap + 1 reads only samples stored before it,
  // so each stage's feeds of the run are stored together at its end.
  constexpr int32_t kLongestRun = 64;
  int32_t reach = kLongestRun;
  for (int k = 0; k < 8; ++k) reach = std::min(reach, taps[k].whole + 1);
  float feeds[8][kLongestRun];
  for (int32_t runStart = 0; runStart < steps;) {
    const int32_t run = std::min(steps - runStart, reach);
    const float* reads[8];
    // Stage k's frame m of the run reads reads[k][m - 1] and reads[k][m], m counted from
    // the run's start or, for a stage that starts later, from its first frame.
    for (int k = 0; k < 8; ++k) reads[k] = stages[k].line.newest() - taps[k].whole - std::max(0, k - runStart);
    __m128 feedsLo[kLongestRun], feedsHi[kLongestRun];  // a step's feeds, stage k in lane k
    // One step of the first seven (kFirst), of the middle, where every stage has a frame
    // (kMiddle), or of the last seven (kLast).
    enum Part { kFirst, kMiddle, kLast };
    auto step = [&](int32_t t, auto partOfWavefront) {
      constexpr Part part = decltype(partOfWavefront)::value;
      // Each stage's two neighbouring samples [b, a] in one load, four stages turned into
      // a register of a's and one of b's. A lane before its first frame reads where its
      // first frame will.
      __m128 pairs[8];
      for (int k = 0; k < 8; ++k) {
        const int32_t m = (part == kFirst ? std::max(t, k) : t) - runStart;
        pairs[k] = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(reads[k] + (m - 1))));
      }
      const __m128 lo01 = _mm_unpacklo_ps(pairs[0], pairs[1]), lo23 = _mm_unpacklo_ps(pairs[2], pairs[3]);
      const __m128 hi45 = _mm_unpacklo_ps(pairs[4], pairs[5]), hi67 = _mm_unpacklo_ps(pairs[6], pairs[7]);
      const __m128 gLo = _mm_mul_ps(gainLo, reversed(_mm_loadu_ps(env + t - 3)));
      const __m128 gHi = _mm_mul_ps(gainHi, reversed(_mm_loadu_ps(env + t - 7)));
      const __m128 aLo = _mm_movehl_ps(lo23, lo01), aHi = _mm_movehl_ps(hi67, hi45);
      const __m128 bLo = _mm_movelh_ps(lo01, lo23), bHi = _mm_movelh_ps(hi45, hi67);
      const __m128 rLo = _mm_sub_ps(_mm_add_ps(_mm_mul_ps(etaLo, aLo), bLo), _mm_mul_ps(etaLo, stateLo));
      const __m128 rHi = _mm_sub_ps(_mm_add_ps(_mm_mul_ps(etaHi, aHi), bHi), _mm_mul_ps(etaHi, stateHi));
      if constexpr (part != kMiddle) {  // only the lanes with a frame, k <= t < k + frames, move on
        const __m128i started = _mm_set1_epi32(t + 1), unfinished = _mm_set1_epi32(t - frames);
        const __m128 busyLo = _mm_castsi128_ps(_mm_and_si128(_mm_cmpgt_epi32(started, laneLo), _mm_cmpgt_epi32(laneLo, unfinished)));
        const __m128 busyHi = _mm_castsi128_ps(_mm_and_si128(_mm_cmpgt_epi32(started, laneHi), _mm_cmpgt_epi32(laneHi, unfinished)));
        stateLo = _mm_or_ps(_mm_and_ps(busyLo, rLo), _mm_andnot_ps(busyLo, stateLo));
        stateHi = _mm_or_ps(_mm_and_ps(busyHi, rHi), _mm_andnot_ps(busyHi, stateHi));
      } else {
        stateLo = rLo;
        stateHi = rHi;
      }
      feedsLo[t - runStart] = _mm_sub_ps(xLo, _mm_mul_ps(gLo, rLo));
      feedsHi[t - runStart] = _mm_sub_ps(xHi, _mm_mul_ps(gHi, rHi));
      const __m128 yLo = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(one, _mm_mul_ps(gLo, gLo)), rLo), _mm_mul_ps(gLo, xLo));
      const __m128 yHi = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(one, _mm_mul_ps(gHi, gHi)), rHi), _mm_mul_ps(gHi, xHi));
      if (part != kFirst || t >= kRamp) _mm_store_ss(io + t - kRamp, _mm_shuffle_ps(yHi, yHi, 3));
      xHi = shiftedIn(yHi, _mm_shuffle_ps(yLo, yLo, 3));
      xLo = shiftedIn(yLo, part != kLast || t + 1 < frames ? _mm_load_ss(io + t + 1) : _mm_setzero_ps());
    };
    const int32_t runEnd = runStart + run;
    // Between the edges every stage has a frame (the last frame's step, which has no next
    // input to read, counts as an edge).
    const int32_t bodyStart = std::clamp(kRamp, runStart, runEnd), bodyEnd = std::clamp(frames - 1, bodyStart, runEnd);
    for (int32_t t = runStart; t < bodyStart; ++t) step(t, std::integral_constant<Part, kFirst>());
    for (int32_t t = bodyStart; t < bodyEnd; ++t) step(t, std::integral_constant<Part, kMiddle>());
    for (int32_t t = bodyEnd; t < runEnd; ++t) step(t, std::integral_constant<Part, kLast>());
    // Steps four at a time turned into each stage's feeds.
    int32_t u = 0;
    for (; u + 4 <= run; u += 4) {
      for (int half = 0; half < 2; ++half) {
        const __m128* from = (half ? feedsHi : feedsLo) + u;
        __m128 r0 = from[0], r1 = from[1], r2 = from[2], r3 = from[3];
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        _mm_storeu_ps(feeds[4 * half] + u, r0);
        _mm_storeu_ps(feeds[4 * half + 1] + u, r1);
        _mm_storeu_ps(feeds[4 * half + 2] + u, r2);
        _mm_storeu_ps(feeds[4 * half + 3] + u, r3);
      }
    }
    for (; u < run; ++u) {
      float lanes[8];
      _mm_storeu_ps(lanes, feedsLo[u]);
      _mm_storeu_ps(lanes + 4, feedsHi[u]);
      for (int k = 0; k < 8; ++k) feeds[k][u] = lanes[k];
    }
    // Stage k's feeds of the run: those of its frames, steps k .. k + frames - 1.
    for (int k = 0; k < 8; ++k) {
      const int32_t first = std::max(runStart, k), end = std::min(runStart + run, k + frames);
      if (end > first) stages[k].line.feedBuffer(feeds[k] + (first - runStart), end - first);
    }
    runStart += run;
  }
  float state[8];
  _mm_storeu_ps(state, stateLo);
  _mm_storeu_ps(state + 4, stateHi);
  for (int k = 0; k < 8; ++k) stages[k].state = state[k];
}

}  // namespace

void DattorroInput::reset(float sampleRate, int32_t maxFrames, float maxSize) {
  sampleRate_ = sampleRate;
  for (int k = 0; k < kStages; ++k) {
    float samples = kInputStages[k].capacityReference * maxSize / kReferenceRate * sampleRate;
    stages_[k].reset(sampleRate, vexel::saturateToInt32(samples + 0.5f) + 1);
  }
  envelopeCoefficient_ = float(ieee::exp(-1.0 / double(kEnvelopeSeconds * sampleRate)));
  peak_ = average_ = 0.0f;
  // The wavefront reads kStages - 1 samples on either side of a chunk's envelope.
  if (maxFrames > 0) {
    envelope_.resize(size_t(maxFrames) + 2 * kEnvelopePadding);
    std::fill(envelope_.data(), envelope_.data() + envelope_.size(), 0.0f);
  } else {
    envelope_.release();
  }

  // Never primed: the smoothed envelope rises from 0 after a reset.
  tolvar::dsp::designBesselSmoother(envelopeFilter_, kEnvelopeSmoothingHz, double(sampleRate));

  inputHistory_ = {};
  cutoffInput_.forget();
  stageInputs_.forget();
  maxSize_ = maxSize;
  maxFrames_ = maxFrames;
}

void DattorroInput::clear() {
  for (AllpassDelay& stage : stages_) stage.clear();
  peak_ = average_ = 0.0f;
  envelopeFilter_.clearHistory();
  inputHistory_ = {};
}

void DattorroInput::release() {
  for (AllpassDelay& stage : stages_) stage.line.release();
  envelope_.release();
}

void DattorroInput::process(const float* input, float* output, int32_t frames, float s, float gain,
                            float cutoff) {
  frames = requireFrames(frames, maxFrames_);
  s = requireInRange(s, kInputScalePerRoomSize * kMinRoomSize, maxSize_,
                     "reverb: input diffuser size outside the range its lines are sized for");
  if (frames <= 0) return;

  if (cutoffInput_.changed({cutoff}))
    inputPole_ = onePoleSection(ieee::exp(-2.0 * std::numbers::pi * std::max(0.0, double(cutoff) / double(sampleRate_))));
  // The input pole (runSos's arithmetic) and the crest of the send, an instant-attack peak
  // over a slow average, both in dB, in one loop so that their recursions overlap.
  const SosCoefficients& c = inputPole_;
  double x1 = inputHistory_.x1, x2 = inputHistory_.x2, y1 = inputHistory_.y1, y2 = inputHistory_.y2;
  float* env = envelope_.data() + kEnvelopePadding;
  const float k = envelopeCoefficient_;
  float peak = peak_, average = average_;
  if (frames == 1) {  // a 1-frame host call: no kernel to choose
    env[0] = crestLevel(input[0]);
  } else {
    crestLevels(input, env, frames);
  }
  for (int32_t i = 0; i < frames; ++i) {
    double x = input[i];
    double y = c.b0 * x + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    output[i] = float(y);
    const float level = env[i];
    average = average * k + (1.0f - k) * level;
    peak = std::max(level, k * peak + (1.0f - k) * level);
    env[i] = peak - average;
  }
  inputHistory_ = {x1, x2, y1, y2};
  peak_ = peak;
  average_ = average;
  for (int32_t i = 0; i < frames; ++i) env[i] = std::min(1.6f, std::max(0.0f, (env[i] - 6.0f) * 0.022f + 1.0f));
  envelopeFilter_.processBuffer(env, frames);

  if (stageInputs_.changed({s, gain})) {
    for (int k2 = 0; k2 < kStages; ++k2) {
      taps_[k2] = AllpassDelay::tapFor(kInputStages[k2].delaySeconds * s * sampleRate_);
      stageGains_[k2] = kInputStages[k2].gain * gain;
    }
  }
  const AllpassDelay::Tap* taps = taps_;
  const float* stageGains = stageGains_;
  if (frames < kStages) {  // a short call (a 1-frame host call): the stages one after another
    for (int32_t i = 0; i < frames; ++i) {
      float x = output[i];  // a local, which the stages' line stores cannot alias
      for (int k2 = 0; k2 < kStages; ++k2) stepStage(stages_[k2], taps[k2], stageGains[k2], env[i], x);
      output[i] = x;
    }
    return;
  }
  runStagesInLanes(stages_, taps, stageGains, env, output, frames);
}

void RandomModulator::reset(float rate, uint32_t startSeed) {
  sampleRate = rate;
  uint32_t s1 = lcgStep(startSeed);
  uint32_t s2 = lcgStep(s1);
  from = lcgSigned(s1);
  to = lcgSigned(s2);
  seed = s2;
  phase = 0.0f;
  increment = 0.0f;
}

void RandomModulator::advance() {
  while (phase > 1.0f) {
    from = to;
    seed = lcgStep(seed);
    to = lcgSigned(seed);
    phase = phase - 1.0f;
  }
}

void RandomModulator::fill(float* out, int32_t frames) {
  for (int32_t i = 0; i < frames; ++i) {
    float p = phase;
    float s = p * p * p * (10.0f + p * (-15.0f + 6.0f * p));  // 6p^5 - 15p^4 + 10p^3
    out[i] = (1.0f - s) * from + s * to;
    phase = p + increment;
    advance();
  }
}

RandomModulator ModulatorLanes::lane(int k) const {
  RandomModulator m;
  m.sampleRate = sampleRate[k];
  m.from = from[k];
  m.phase = phase[k];
  m.increment = increment[k];
  m.to = to[k];
  m.seed = seed[k];
  return m;
}

void ModulatorLanes::setLane(int k, const RandomModulator& m) {
  sampleRate[k] = m.sampleRate;
  from[k] = m.from;
  phase[k] = m.phase;
  increment[k] = m.increment;
  to[k] = m.to;
  seed[k] = m.seed;
}

void ModulatorLanes::advance() {
  for (int k = 0; k < 4; ++k) {
    RandomModulator m = lane(k);
    m.advance();
    setLane(k, m);
  }
}

void ModulatorLanes::fill(float* const out[4], int32_t frames) {
  const __m128 one = _mm_set1_ps(1.0f);
  __m128 p4 = _mm_loadu_ps(phase), from4 = _mm_loadu_ps(from), to4 = _mm_loadu_ps(to);
  const __m128 increment4 = _mm_loadu_ps(increment);
  // Four frames at a time, turned from a register per frame into a register per modulator.
  for (int32_t i = 0; i < frames;) {
    __m128 frame[4];
    const int32_t n = std::min(frames - i, 4);
    for (int32_t j = 0; j < n; ++j) {
      const __m128 p = p4;
      const __m128 cube = _mm_mul_ps(_mm_mul_ps(p, p), p);
      const __m128 inner = _mm_add_ps(_mm_set1_ps(-15.0f), _mm_mul_ps(_mm_set1_ps(6.0f), p));
      const __m128 s = _mm_mul_ps(cube, _mm_add_ps(_mm_set1_ps(10.0f), _mm_mul_ps(p, inner)));
      frame[j] = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(one, s), from4), _mm_mul_ps(s, to4));
      p4 = _mm_add_ps(p, increment4);
      if (_mm_movemask_ps(_mm_cmpgt_ps(p4, one)) != 0) {  // a glide ended: rare
        _mm_storeu_ps(phase, p4);
        advance();
        p4 = _mm_loadu_ps(phase);
        from4 = _mm_loadu_ps(from);
        to4 = _mm_loadu_ps(to);
      }
    }
    if (n == 4) {
      _MM_TRANSPOSE4_PS(frame[0], frame[1], frame[2], frame[3]);
      for (int k = 0; k < 4; ++k) _mm_storeu_ps(out[k] + i, frame[k]);
    } else {
      for (int32_t j = 0; j < n; ++j) {
        alignas(16) float lanes[4];
        _mm_store_ps(lanes, frame[j]);
        for (int k = 0; k < 4; ++k) out[k][i + j] = lanes[k];
      }
    }
    i += n;
  }
  _mm_storeu_ps(phase, p4);
}

void DattorroTank::reset(float sampleRate, int32_t maxFrames, float maxSize) {
  sampleRate_ = sampleRate;
  for (int k = 0; k < 4; ++k) {
    // Room for the longest modulated read at the largest room, plus a few samples.
    float samples = (kAllpassReference[k] + kAllpassHeadroom) * maxSize / kReferenceRate * sampleRate;
    allpasses_[k].reset(sampleRate, vexel::saturateToInt32(samples + 0.5f) + 1 + kReadMargin);
  }
  for (int k = 0; k < 4; ++k) {
    float samples = kLineSeconds[k] * (2.0f * maxSize) * sampleRate;
    delayLines_[k].initialize(vexel::saturateToInt32(samples + 0.5f) + 9);
  }
  decayFilters_.reset(sampleRate);
  designedRoom_ = -1;
  settingsInputs_.forget();  // the modulators' rates start at 0 again
  decayInputs_.forget();
  chunkInputs_.forget();
  for (int k = 0; k < 4; ++k) {
    RandomModulator m;
    m.reset(sampleRate, uint32_t(k));
    modulators_.setLane(k, m);
  }
  resizeOrFree(modulation_, 4 * size_t(std::max(maxFrames, 0)));
  maxSize_ = maxSize;
  maxFrames_ = maxFrames;
}

void DattorroTank::clear() {
  for (vexel::dsp::DelayLine& line : delayLines_) line.clear();
  for (AllpassDelay& allpass : allpasses_) allpass.clear();
  decayFilters_.clearHistory();
}

void DattorroTank::release() {
  for (vexel::dsp::DelayLine& line : delayLines_) line.release();
  for (AllpassDelay& allpass : allpasses_) allpass.line.release();
  modulation_.release();
}

void DattorroTank::setDecayFilters(const TankSettings& s) {
  const BandValues& b = s.bands;
  if (!decayInputs_.changed({b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], s.decay, s.tail, s.roomSize, s.temperatureC,
                             s.pressureKPa, s.humidity, s.tankCutoffHz, float(s.room)}))
    return;
  BandValues tilt;
  for (int j = 0; j < kBandCount; ++j) tilt[j] = ieee::exp(kTiltExponent[j] * s.tail * kDbToLn);
  float decayPower = ieee::pow(1.0f / s.decay, kDecayPower);
  double m = ieee::exp(-2.0 * std::numbers::pi * std::max(0.0, double(s.tankCutoffHz) / double(sampleRate_)));
  // The crossovers depend only on the room and the rate.
  const bool redesign = s.room != designedRoom_;
  designedRoom_ = s.room;
  const BandValues attenuation = absorption::airAttenuation(s.temperatureC, s.pressureKPa, s.humidity);
  for (int k = 0; k < 4; ++k) {
    // Line k stands for D_k seconds of the mean free path of the loop.
    float pathSeconds = kLineSeconds[k] * 4.0f / kLoopLineSeconds;
    BandValues air = absorption::airAbsorption(kAirMetresPerSecond * s.roomSize * pathSeconds, attenuation);
    float reflections = pathSeconds * kDecayExponentScale / s.decay;
    // No band rings longer than 45 s to -60 dB.
    float cap = ieee::pow(10.0f, pathSeconds * s.roomSize * kLoopLineSeconds * 0.25f * -3.0f / kLongestTailSeconds);
    BandValues gains;
    for (int j = 0; j < kBandCount; ++j) {
      float g = ieee::pow(ieee::pow(ieee::pow(s.bands[j], reflections) * air[j], decayPower), tilt[j]);
      gains[j] = std::min(cap, g) * kBandPolarity[j];
    }
    decayFilters_.setGains(k, gains);
    decayFilters_.setOutputPole(k, m);
    if (redesign) decayFilters_.design(k, kRooms[s.room].decaySeed + uint32_t(k), kCrossoverSpread);
  }
}

namespace {

float lerpRead(const vexel::dsp::DelayLine& line, int32_t whole, float frac) {
  return (1.0f - frac) * line.read(whole) + frac * line.read(whole - 1);
}


// Lane 0 of v, and lane 1.
inline float lane0(__m128 v) { return _mm_cvtss_f32(v); }
inline float lane1(__m128 v) { return _mm_cvtss_f32(_mm_shuffle_ps(v, v, 1)); }

inline __m128 pairOf(float a, float b) { return _mm_unpacklo_ps(_mm_set_ss(a), _mm_set_ss(b)); }

// lerpRead of two lines in lanes 0 and 1.
inline __m128 lerpReadTwo(const vexel::dsp::DelayLine& p, const vexel::dsp::DelayLine& q, int32_t pWhole,
                          int32_t qWhole, __m128 frac) {
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128 near = pairOf(p.read(pWhole), q.read(qWhole)), far = pairOf(p.read(pWhole - 1), q.read(qWhole - 1));
  return _mm_add_ps(_mm_mul_ps(_mm_sub_ps(one, frac), near), _mm_mul_ps(frac, far));
}

// One all-pass of v for two all-passes in lanes 0 and 1, on frame j of a block whose feeds
// are kept in feedP and feedQ and stored after it (every all-pass is longer than a block, so
// frame j reads j samples past the newest stored one): each keeps v - g r and returns
// (1 - g^2) r + g v, r read through its interpolator (state: both interpolators' last outputs).
inline __m128 allpassOfTwo(const AllpassDelay& p, const AllpassDelay& q, int32_t j, __m128 v, __m128 delaySamples,
                           __m128 g, __m128& state, float* feedP, float* feedQ) {
  const __m128 one = _mm_set1_ps(1.0f);
  // AllpassDelay::tapFor in both lanes.
  const __m128 t = _mm_sub_ps(delaySamples, one);
  const __m128i whole = _mm_cvttps_epi32(t);
  const __m128 eta = _mm_sub_ps(one, _mm_sub_ps(t, _mm_cvtepi32_ps(whole)));
  const int32_t pWhole = _mm_cvtsi128_si32(whole), qWhole = _mm_cvtsi128_si32(_mm_shuffle_epi32(whole, 1));
  const float* pNewest = p.line.newest() + j;
  const float* qNewest = q.line.newest() + j;
  const __m128 a = pairOf(pNewest[-pWhole], qNewest[-qWhole]);
  const __m128 b = pairOf(pNewest[-pWhole - 1], qNewest[-qWhole - 1]);
  const __m128 r = _mm_sub_ps(_mm_add_ps(_mm_mul_ps(eta, a), b), _mm_mul_ps(eta, state));
  state = r;
  const __m128 feed = _mm_sub_ps(v, _mm_mul_ps(g, r));
  feedP[j] = lane0(feed);
  feedQ[j] = lane1(feed);
  return _mm_add_ps(_mm_mul_ps(_mm_sub_ps(one, _mm_mul_ps(g, g)), r), _mm_mul_ps(g, v));
}

}  // namespace

// Runs n frames (8, or 1 for a chunk's remainder) step by step: each decay filter sees
// the n samples at once. Every line is longer than 8 samples, so a block sees exactly
// what frame-by-frame processing would; offsets below shift each read by the frames of
// the block already (or not yet) stored. Lines 0 and 2 are read n frames before this
// block's values are stored, so all four filters' inputs are ready before any filter runs.
template <int32_t n>
void DattorroTank::runBlock(const float* x, float* outLeft, float* outRight, const float* const* mod,
                            const ChunkConstants& c) {
  float* a = block_[3];
  float* b = block_[2];
  vexel::dsp::DelayLine* line = delayLines_;
  const float rs = c.roomSize;
  const float fs = sampleRate_;

  for (int32_t j = 0; j < n; ++j) {
    a[j] = lerpRead(line[3], c.lineTap[3].whole - j, c.lineTap[3].frac);
    b[j] = lerpRead(line[1], c.lineTap[1].whole - j, c.lineTap[1].frac);
  }
  // All-passes 0 and 1, then 2 and 3, side by side in two lanes.
  const __m128 reference01 = pairOf(kAllpassReference[0], kAllpassReference[1]);
  const __m128 reference23 = pairOf(kAllpassReference[2], kAllpassReference[3]);
  const __m128 excursion = _mm_set1_ps(c.excursion), roomSize = _mm_set1_ps(rs);
  const __m128 perReference = _mm_set1_ps(kPerReferenceSample), rate = _mm_set1_ps(fs);
  const __m128 frac02 = pairOf(c.lineTap[0].frac, c.lineTap[2].frac);
  auto delayOf = [&](__m128 reference, float modFirst, float modSecond) {
    const __m128 m = pairOf(modFirst, modSecond);
    return _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(_mm_add_ps(reference, _mm_mul_ps(excursion, m)), roomSize), perReference), rate);
  };
  float* d0 = block_[0];
  float* d1 = block_[1];
  __m128 state01 = pairOf(allpasses_[0].state, allpasses_[1].state);
  const __m128 gainA = _mm_set1_ps(c.gainA);
  float feeds[2][BandSplitterBank::kMaxBlock];
  for (int32_t j = 0; j < n; ++j) {
    const __m128 v = lerpReadTwo(line[0], line[2], c.lineTap[0].whole - 1 - j, c.lineTap[2].whole - 1 - j, frac02);
    const __m128 y = allpassOfTwo(allpasses_[0], allpasses_[1], j, v, delayOf(reference01, mod[1][j], mod[0][j]), gainA,
                                  state01, feeds[0], feeds[1]);
    d0[j] = lane0(y);
    d1[j] = lane1(y);
  }
  allpasses_[0].state = lane0(state01);
  allpasses_[1].state = lane1(state01);
  allpasses_[0].line.feedBuffer(feeds[0], n);
  allpasses_[1].line.feedBuffer(feeds[1], n);
  float* const filters[4] = {block_[0], block_[1], block_[2], block_[3]};
  decayFilters_.process(filters, n);
  for (int32_t j = 0; j < n; ++j) {
    a[j] = a[j] + 0.94f * x[j];
    b[j] = b[j] + 1.0f * x[j];
  }
  line[0].feedBuffer(a, n);
  line[2].feedBuffer(b, n);

  __m128 state23 = pairOf(allpasses_[2].state, allpasses_[3].state);
  const __m128 gainB = _mm_set1_ps(c.gainB), inputGain23 = pairOf(0.97f, 0.81f);
  for (int32_t j = 0; j < n; ++j) {
    const __m128 v = _mm_add_ps(pairOf(d0[j], d1[j]), _mm_mul_ps(inputGain23, _mm_set1_ps(x[j])));
    const __m128 y = allpassOfTwo(allpasses_[2], allpasses_[3], j, v, delayOf(reference23, mod[3][j], mod[2][j]), gainB,
                                  state23, feeds[0], feeds[1]);
    d0[j] = lane0(y);
    d1[j] = lane1(y);
  }
  allpasses_[2].state = lane0(state23);
  allpasses_[3].state = lane1(state23);
  allpasses_[2].line.feedBuffer(feeds[0], n);
  allpasses_[3].line.feedBuffer(feeds[1], n);
  line[1].feedBuffer(d0, n);
  line[3].feedBuffer(d1, n);

  const vexel::dsp::DelayLine& ap2 = allpasses_[2].line;
  const vexel::dsp::DelayLine& ap3 = allpasses_[3].line;
  const int32_t* tl = c.tapL;
  const int32_t* tr = c.tapR;
  for (int32_t j = 0; j < n; ++j) {
    int32_t o = n - 1 - j;
    float left = line[2].read(tl[0] + o) + line[2].read(tl[1] + o) - ap3.read(tl[2] + o) + line[3].read(tl[3] + o) -
                 line[0].read(tl[4] + o) - ap2.read(tl[5] + o) - line[1].read(tl[6] + o);
    float right = line[0].read(tr[0] + o) + line[0].read(tr[1] + o) - ap2.read(tr[2] + o) + line[1].read(tr[3] + o) -
                  line[2].read(tr[4] + o) - ap3.read(tr[5] + o) - line[3].read(tr[6] + o);
    outLeft[j] = 0.6f * left;
    outRight[j] = 0.6f * right;
  }
}

void DattorroTank::setChunkConstants(const TankSettings& s) {
  if (!chunkInputs_.changed({s.roomSize, s.modDepth, s.diffusionSize})) return;
  ChunkConstants& c = chunk_;
  c.excursion = 16.0f * s.modDepth;
  c.gainA = -0.7f * s.diffusionSize;
  c.gainB = 0.5f * s.diffusionSize;
  c.roomSize = s.roomSize;
  for (int k = 0; k < 4; ++k) {
    float delay = kLineSeconds[k] * (sampleRate_ * s.roomSize);
    // Lines 0 and 2 are read after the frame's own value is stored, 1 and 3 before.
    float u = (k == 0 || k == 2) ? delay : delay - 1.0f;
    double whole = std::ceil(double(u));
    c.lineTap[k] = {vexel::saturateToInt32(whole), float(whole - double(u))};
  }
  for (int t = 0; t < 7; ++t) {
    c.tapL[t] = scaledLength(kTapL[t], s.roomSize, sampleRate_);
    c.tapR[t] = scaledLength(kTapR[t], s.roomSize, sampleRate_);
  }
}

void DattorroTank::process(const float* input, float* outLeft, float* outRight, int32_t frames,
                           const TankSettings& requested) {
  frames = requireFrames(frames, maxFrames_);
  if (!active()) {
    for (int32_t i = 0; i < frames; ++i) outLeft[i] = outRight[i] = 0.0f;
    return;
  }
  // While no setting changes its bits (most chunks), what the last chunk set holds.
  if (settingsInputs_.changed(requested)) {
    TankSettings s = requested;
    s.roomSize = requireRoomSize(s.roomSize, maxSize_);
    s.room = vexel::guardRange(s.room, 0, kRoomCount - 1, "reverb: room index out of range");
    setDecayFilters(s);
    for (float& increment : modulators_.increment) increment = s.modRate / sampleRate_;
    setChunkConstants(s);
  }

  float* mod[4];
  for (int k = 0; k < 4; ++k) mod[k] = modulation_.data() + size_t(k) * size_t(maxFrames_);
  modulators_.fill(mod, frames);

  const ChunkConstants& c = chunk_;
  int32_t i = 0;
  for (; i + BandSplitterBank::kMaxBlock <= frames; i += BandSplitterBank::kMaxBlock) {
    const float* m[4] = {mod[0] + i, mod[1] + i, mod[2] + i, mod[3] + i};
    runBlock<BandSplitterBank::kMaxBlock>(input + i, outLeft + i, outRight + i, m, c);
  }
  for (; i < frames; ++i) {
    const float* m[4] = {mod[0] + i, mod[1] + i, mod[2] + i, mod[3] + i};
    runBlock<1>(input + i, outLeft + i, outRight + i, m, c);
  }
}

}  // namespace halverd
