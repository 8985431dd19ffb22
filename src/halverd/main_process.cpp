// Reset and block processing of the plug-in's client.
#include <bit>
#include <cmath>
#include <cstring>

#include <emmintrin.h>

#include "halverd/display_feeds.h"
#include "halverd/finite.h"
#include "halverd/main.h"
#include "tolvar/dsp/ieeemath.h"
#include "vexel/client/params.h"
#include "vexel/core/alloc.h"
#include "vexel/core/convert.h"

namespace ieee = tolvar::dsp::ieee;

namespace halverd {

using namespace vexel::client;

namespace {

constexpr float kBesselSmootherHz = 30.0f;
constexpr int32_t kScratchAlignment = 32;

// Far above any real level (+120 dBFS), and far enough below the float range that no
// gain or filter of the engine can overflow.
constexpr float kLargestInput = 1e6f;

// Non-finite input would stay in every filter state and the tank's feedback until the
// next reset, so it enters as silence; a huge one enters bounded.
float sanitized(float x) { return std::isfinite(x) ? clampFinite(x, -kLargestInput, kLargestInput) : 0.0f; }

// Four samples of sanitized at once: the same selections, so the same bits.
typedef float Samples4 __attribute__((vector_size(16)));
typedef int32_t Mask4 __attribute__((vector_size(16)));
Samples4 sanitized(Samples4 x) {
  const Mask4 finite = (std::bit_cast<Mask4>(x) & 0x7FFFFFFF) < 0x7F800000;
  const Samples4 bounded = x < -kLargestInput ? -kLargestInput : (x > kLargestInput ? kLargestInput : x);
  return std::bit_cast<Samples4>(std::bit_cast<Mask4>(bounded) & finite);
}

// The dry copy of an input channel and, when send is not null, the same samples as its
// reverb send.
void copySanitized(const float* in, float* dry, float* send, int32_t frames) {
  int32_t i = 0;
  for (; i + 4 <= frames; i += 4) {
    Samples4 x;
    std::memcpy(&x, in + i, sizeof x);
    x = sanitized(x);
    std::memcpy(dry + i, &x, sizeof x);
    if (send) std::memcpy(send + i, &x, sizeof x);
  }
  for (; i < frames; ++i) {
    dry[i] = sanitized(in[i]);
    if (send) send[i] = dry[i];
  }
}

// out = dryRamp x dry + wetRamp x wet, sample by sample, all distinct buffers: no overlap
// test before the vector loop, which a one-frame call would pay for nothing.
void crossfade(float* __restrict out, const float* __restrict dryRamp, const float* __restrict dry,
               const float* __restrict wetRamp, const float* __restrict wet, int32_t frames) {
  for (int32_t i = 0; i < frames; ++i) out[i] = dryRamp[i] * dry[i] + wetRamp[i] * wet[i];
}

// The same with the dry signal in io, which takes the result.
void crossfadeInPlace(float* __restrict io, const float* __restrict dryRamp, const float* __restrict wetRamp,
                      const float* __restrict wet, int32_t frames) {
  for (int32_t i = 0; i < frames; ++i) io[i] = dryRamp[i] * io[i] + wetRamp[i] * wet[i];
}

// Mid and side with the side scaled by width.
void widen(float* left, float* right, float width, int32_t frames) {
  for (int32_t i = 0; i < frames; ++i) {
    const float m = left[i] + right[i];
    const float s = (left[i] - right[i]) * width;
    left[i] = m + s;
    right[i] = m - s;
  }
}

void outputSilence(float* left, float* right, int32_t frames) {
  std::memset(left, 0, size_t(frames) * sizeof(float));
  std::memset(right, 0, size_t(frames) * sizeof(float));
}

void foldToMono(float* left, float* right, int32_t frames) {
  for (int32_t i = 0; i < frames; ++i) left[i] = right[i] = (left[i] + right[i]) * 0.5f;
}

}  // namespace

void HalverdClient::layoutScratch(Scratch& scratch, int32_t maxFrames) {
  for (Slice& s : slices_) {
    s.length = maxFrames;
    s.data = scratch.cursor;
    scratch.cursor = reinterpret_cast<float*>(reinterpret_cast<uintptr_t>(scratch.cursor) + size_t(maxFrames) * 4);
  }
}

void HalverdClient::reset(double sampleRate, int32_t maxFrames, int32_t, int32_t) {
  const float sr32 = float(sampleRate);
  mainPan_.reset(sr32, maxFrames);
  latePan_.reset(sr32, maxFrames);
  mainTilt_.reset(sr32, maxFrames);
  lateTilt_.reset(sr32, maxFrames);
  mainDistance_.reset(sr32);
  lateDistance_.reset(sr32);
  inverseSampleRate_ = 1.0 / sampleRate;
  sampleRate_ = sr32;
  width_.reset(sr32);
  lfo_.reset(sr32);
  mainGate_.reset(sampleRate);
  fresh_ = true;

  // Measure, allocate, then hand out: the same walk both times.
  const int32_t sliceFrames = maxFrames < 0 ? 0 : maxFrames;
  Scratch measure = {};
  layoutScratch(measure, sliceFrames);
  const size_t bytes = reinterpret_cast<uintptr_t>(measure.cursor);
  float* block = nullptr;
  if (bytes > 0) {
    block = static_cast<float*>(vexel::alignedRealloc(scratch_.base, bytes, kScratchAlignment));
  } else {
    vexel::alignedFree(scratch_.base, kScratchAlignment);
  }
  scratch_ = {block, block};
  scratchBytes_ = bytes;
  layoutScratch(scratch_, sliceFrames);

  mixRamps_.design(kBesselSmootherHz, double(sr32));

  int64_t capacity = int64_t(vexel::saturateToInt32(sampleRate + 0.5)) + maxFrames + 1;
  if (capacity < 0 || capacity > INT32_MAX) vexel::fatalTrap("predelay capacity out of range");
  room_.reset(sampleRate, maxFrames);
  predelayL_.initialize(int32_t(capacity));
  predelayR_.initialize(int32_t(capacity));
}

void HalverdClient::freeBuffers() {
  vexel::alignedFree(scratch_.base, kScratchAlignment);
  scratch_ = {};
  scratchBytes_ = 0;
  for (Slice& s : slices_) s = {};
  predelayR_.release();
  predelayL_.release();
  room_.release();
  lateTilt_.release();
  mainTilt_.release();
  latePan_.release();
  mainPan_.release();
}

ParameterSnapshot HalverdClient::readParameters() const {
  ParameterSnapshot snap;
  const ParameterReaders& r = readers_;
  for (int32_t i = 0; i < r.boolCount; ++i)
    snap.value[r.bools[i].index] = r.bools[i].parameter->audioValue() ? 1.0f : 0.0f;
  for (int32_t i = 0; i < r.integerCount; ++i) {
    const IntegerParameter* ip = r.integers[i].parameter;
    const int32_t v = ip->audioValue();
    const int32_t clamped = v < ip->minimum() ? ip->minimum() : (v > ip->maximum() ? ip->maximum() : v);
    snap.value[r.integers[i].index] = float(double(clamped));
  }
  // Two floats at a time: NaN becomes the default, then the value goes into [minimum,
  // maximum] (minimum <= maximum), as v < minimum ? minimum : (v > maximum ? maximum : v).
  for (int32_t i = 0; i < (r.floatCount + 1) / 2; ++i) {
    const FloatPair& f = r.floatPairs[i];
    __m128d v = _mm_set_pd(f.parameter[1]->audioValue(), f.parameter[0]->audioValue());
    const __m128d nan = _mm_cmpunord_pd(v, v);
    v = _mm_or_pd(_mm_and_pd(nan, _mm_loadu_pd(f.fallback)), _mm_andnot_pd(nan, v));
    v = _mm_max_pd(_mm_loadu_pd(f.minimum), v);  // minimum > v ? minimum : v
    v = _mm_min_pd(_mm_loadu_pd(f.maximum), v);  // maximum < v ? maximum : v
    const __m128 s = _mm_cvtpd_ps(v);
    snap.value[f.index[0]] = _mm_cvtss_f32(s);
    snap.value[f.index[1]] = _mm_cvtss_f32(_mm_shuffle_ps(s, s, 1));
  }
  return snap;
}

float HalverdClient::predelaySeconds(const ParameterSnapshot& P, float roomSize, double tempo) const {
  switch (P.integer(kPredelayMode)) {
    case kPredelayAuto:
      return float(double(0.045543514f * roomSize * roomSize + 0.0020051296f * roomSize) + -0.002336791938);
    case kPredelayManual:
      return P.value[kPredelayTime] * 0.001f;
    case kPredelaySixteenth:
      return float(15.0 / tempo);
    case kPredelayEighth:
      return float(30.0 / tempo);
    default:
      return float(45.0 / tempo);
  }
}

void HalverdClient::feedDisplays(const Placement& place, const float* left, const float* right, int32_t frames) {
  // Holding the flag keeps the editor, and with it the displays, alive.
  if (!tryAcquireGraphics()) return;
  if (HalverdDisplayFeeds* feeds = displayFeeds_.load(std::memory_order_acquire)) {
    feeds->sendPanoramaFeedback(place.pan, place.nearFar, place.tilt, place.gainModulation, sampleRate_);
    feeds->sendPhaseSamples(left, right, frames, sampleRate_);
  }
  releaseGraphics();
}

HalverdClient::Placement HalverdClient::modulatedPlacement(const ParameterSnapshot& P) const {
  const float amount = P.value[kGlobalAmount] * 0.01f;
  const float phaseOffset = float(double(P.value[kLfoPhase]) * 0.017453292519943295);
  const int32_t wave = P.integer(kLfoWave);
  // Both readings use the phase the previous chunk left. A reading no depth uses is left
  // at 0: times a depth of 0 it is a zero either way, and adding a zero keeps every bit.
  const bool panMoves = P.value[kLfoPan] != 0.0f;
  const bool restMoves = P.value[kLfoTilt] != 0.0f || P.value[kLfoFar] != 0.0f || P.value[kLfoGain] != 0.0f;
  const float lfoA = panMoves ? lfo_.valueAt(wave, 0.0f) * amount * 0.01f : 0.0f;
  const float lfoB = restMoves ? lfo_.valueAt(wave, phaseOffset) * amount * 0.01f : 0.0f;

  Placement place;
  place.pan = P.value[kPan] * amount / 90.0f + lfoA * P.value[kLfoPan];
  place.tilt = P.value[kTiltFilter] * amount + lfoB * P.value[kLfoTilt] * 6.0f;
  const float far = P.value[kFar] * amount + lfoB * P.value[kLfoFar] * 9.0f;
  place.nearFar = far < 6.0f ? far : 6.0f;
  place.gainModulation = lfoB * P.value[kLfoGain] + 1.0f;
  return place;
}

void HalverdClient::advanceLfo(const ParameterSnapshot& P, const TimeInfo& time, int32_t frames) {
  const double cyclesPerBeat = kLFOTempoCyclesPerBeat[P.integer(kLfoTempo)];
  if (cyclesPerBeat != 0.0 && time.hostIsPlaying) {
    lfo_.syncToTransport(time.timeInSamples, inverseSampleRate_, time.tempo, cyclesPerBeat);
  } else {
    float rate = cyclesPerBeat != 0.0 ? float(cyclesPerBeat * (time.tempo / 60.0)) : P.value[kLfoFreq];
    lfo_.advance(frames, rate);
  }
}

float HalverdClient::outputGain(float decibels) {
  const uint32_t bits = std::bit_cast<uint32_t>(decibels);
  if (bits != outputGain_.decibelBits) outputGain_ = {bits, ieee::exp(decibels * 0.115129254758358f)};
  return outputGain_.gain;
}

HalverdClient::MixLevels HalverdClient::mixLevels(const ParameterSnapshot& P, const Placement& place) {
  const float amount = P.value[kGlobalAmount] * 0.01f;
  const float outputGain = this->outputGain(P.value[kOutputLevel]);
  const float nearFar = place.nearFar;
  const float farRatio = nearFar / -24.0f;
  MixLevels mix;
  mix.reverbOn = P.on(kReverbEnable);
  mix.early = 0.0f;
  if (mix.reverbOn) {
    float e = P.value[kFarEarly] * 0.01f * farRatio * 0.822f;
    mix.early = (e > 0.0f ? e : 0.0f) * amount;
  }
  const float nearness = nearFar / 6.0f;
  mix.closeness = 1.0f - (nearness > 0.0f ? nearness : 0.0f);
  mix.gainBlend = (1.0f - outputGain) * (1.0f - amount) + outputGain * place.gainModulation;
  float w = P.value[kStereoWidth] * 0.01f + P.value[kFarWidth] * 0.005f * (nearFar / 24.0f * 0.5863f);
  w = w > 0.0f ? w : 0.0f;
  mix.width = (1.0f - amount) * (1.0f - w) + w;
  // Below the tank's rate the late pair is silent; weighting the dry signal by 1 - late
  // would then silence a full late mix, so the late mix counts as 0 there.
  mix.late = 0.0f;
  if (mix.reverbOn && room_.lateActive())
    mix.late = clampFinite(P.value[kReverbLateMix] * 0.01f + farRatio * (P.value[kFarLateMix] * 0.01f * 0.56873f),
                           0.0f, 1.0f) *
               amount;
  return mix;
}

void HalverdClient::takeInput(const float* inL, const float* inR, bool reverbOn, int32_t frames) {
  float* dryL = slice(kDryL);
  float* dryR = slice(kDryR);
  if (reverbOn) {
    copySanitized(inL, dryL, slice(kSendL), frames);
    copySanitized(inR, dryR, slice(kSendR), frames);
  } else {
    copySanitized(inL, dryL, nullptr, frames);
    copySanitized(inR, dryR, nullptr, frames);
    std::memset(slice(kSendL), 0, size_t(frames) * sizeof(float));
    std::memset(slice(kSendR), 0, size_t(frames) * sizeof(float));
  }
}

float HalverdClient::processRoom(const ParameterSnapshot& P, float nearFar, int32_t frames) {
  RoomControls controls;
  controls.stereoWidth = P.value[kStereoWidth];
  controls.decay = P.value[kReverbDecay];
  controls.tail = P.value[kRoomTail];
  controls.room = P.integer(kRoomAlgorithm);
  controls.farWidth = P.value[kFarWidth];
  controls.bass = P.value[kRoomBass];
  const RoomBuffers buffers = {slice(kSendL),  slice(kSendR),  slice(kMonoSend), slice(kTankInput),
                               slice(kEarlyL), slice(kEarlyR), slice(kLateL),    slice(kLateR)};
  return room_.process(buffers, frames, nearFar, P.value[kRoomSize] * 0.01f, controls);
}

void HalverdClient::rampMix(const MixLevels& mix, float reverbGain, int32_t frames) {
  const float mixTargets[BesselRamps::kLanes] = {1.0f - mix.early, mix.early * reverbGain, 1.0f - mix.late,
                                                 reverbGain * mix.late};
  float* const mixRamps[BesselRamps::kLanes] = {slice(kEarlyDryRamp), slice(kEarlyWetRamp), slice(kLateDryRamp),
                                                slice(kLateWetRamp)};
  // Primed at the first chunk after a reset.
  if (fresh_) mixRamps_.prime(mixTargets);
  mixRamps_.process(mixTargets, mixRamps, frames);
}

void HalverdClient::mixEarly(float* L, float* R, int32_t frames) {
  crossfade(L, slice(kEarlyDryRamp), slice(kDryL), slice(kEarlyWetRamp), slice(kEarlyL), frames);
  crossfade(R, slice(kEarlyDryRamp), slice(kDryR), slice(kEarlyWetRamp), slice(kEarlyR), frames);
}

float HalverdClient::applyDistance(float* L, float* R, float nearFar, int32_t frames) {
  return DistanceFilter::processPair(mainDistance_, L, R, lateDistance_, slice(kLateL), slice(kLateR), nearFar,
                                     frames);
}

// Width as mid and side; width 1 doubles each channel, which the pan gains' 0.5 undoes.
void HalverdClient::applyWidth(float* L, float* R, float width, int32_t frames) {
  if (width_.settledAt(width)) {
    widen(L, R, width_.value(), frames);
    return;
  }
  // The glide a few samples at a time, so that its value stays in a register.
  constexpr int32_t kStretch = 8;
  float glide[kStretch];
  for (int32_t at = 0; at < frames; at += kStretch) {
    const int32_t n = frames - at < kStretch ? frames - at : kStretch;
    width_.fill(width, glide, n);
    for (int32_t i = 0; i < n; ++i) widen(L + at + i, R + at + i, glide[i], 1);
  }
}

void HalverdClient::applyTilt(float* L, float* R, float tilt, int32_t frames) {
  TiltFilter::processPair(mainTilt_, L, R, lateTilt_, slice(kLateL), slice(kLateR), tilt, frames);
}

void HalverdClient::applyPan(const ParameterSnapshot& P, float* L, float* R, float gain, const Placement& place,
                             float closeness, int32_t frames) {
  const float delayAmount = P.value[kPanDelay] * 0.01f * closeness;
  const float spectralAmount = P.value[kPanSpectral] * 0.01f * closeness;
  const float levelAmount = P.value[kPanLevel] * 0.01f * closeness;
  PsyPan::processPair(mainPan_, L, R, gain, latePan_, slice(kLateL), slice(kLateR), gain, place.pan, delayAmount,
                      spectralAmount, levelAmount, frames);
}

void HalverdClient::predelayLate(const ParameterSnapshot& P, double tempo, int32_t frames) {
  float* lateL = slice(kLateL);
  float* lateR = slice(kLateR);
  const float t = predelaySeconds(P, P.value[kRoomSize] * 0.01f, tempo);
  const int32_t d = vexel::saturateToInt32(clampFinite(t, 0.0f, 1.0f) * sampleRate_ + 0.5f);
  predelayL_.feedBuffer(lateL, frames);
  predelayR_.feedBuffer(lateR, frames);
  if (frames == 1) {  // a host's one-frame calls: one sample out of each line, no copy call
    lateL[0] = *predelayL_.block(d, 1);
    lateR[0] = *predelayR_.block(d, 1);
  } else if (frames > 0) {
    std::memcpy(lateL, predelayL_.block(d, frames), size_t(frames) * sizeof(float));
    std::memcpy(lateR, predelayR_.block(d, frames), size_t(frames) * sizeof(float));
  }
}

void HalverdClient::mixLate(float* L, float* R, int32_t frames) {
  crossfadeInPlace(L, slice(kLateDryRamp), slice(kLateWetRamp), slice(kLateL), frames);
  crossfadeInPlace(R, slice(kLateDryRamp), slice(kLateWetRamp), slice(kLateR), frames);
}

void HalverdClient::processAudio(int32_t inputCount, const float* const* inputs, int32_t, float* const* outputs,
                                 int32_t frames, TimeInfo time) {
  const float* inL = inputs[0];
  const float* inR = inputCount == 2 ? inputs[1] : inputs[0];
  float* L = outputs[0];
  float* R = outputs[1];

  const ParameterSnapshot P = readParameters();
  const Placement place = modulatedPlacement(P);
  advanceLfo(P, time, frames);
  if (mainGate_.skipChunk(inL, inR, frames)) {
    outputSilence(L, R, frames);
    feedDisplays(place, L, R, frames);
    return;
  }
  const MixLevels mix = mixLevels(P, place);
  takeInput(inL, inR, mix.reverbOn, frames);
  const float reverbGain = processRoom(P, place.nearFar, frames);
  rampMix(mix, reverbGain, frames);
  mixEarly(L, R, frames);
  const float panGain = applyDistance(L, R, place.nearFar, frames) * 0.5f * mix.gainBlend;
  applyWidth(L, R, mix.width, frames);
  applyTilt(L, R, place.tilt, frames);
  applyPan(P, L, R, panGain, place, mix.closeness, frames);
  predelayLate(P, time.tempo, frames);
  mixLate(L, R, frames);
  if (P.on(kCheckMono)) foldToMono(L, R, frames);
  fresh_ = false;
  feedDisplays(place, L, R, frames);
}

}  // namespace halverd
