// Reset and block processing of the plug-in's client.
#include <cmath>
#include <cstring>

#include "halverd/display_feeds.h"
#include "halverd/finite.h"
#include "halverd/main.h"
#include "vexel/client/params.h"
#include "vexel/core/alloc.h"
#include "vexel/core/convert.h"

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
void copySanitized(const float* in, float* out, int32_t frames) {
  for (int32_t i = 0; i < frames; ++i)
    out[i] = std::isfinite(in[i]) ? clampFinite(in[i], -kLargestInput, kLargestInput) : 0.0f;
}

// out = dryRamp x dry + wetRamp x wet, sample by sample; out may be dry.
void crossfade(float* out, const float* dryRamp, const float* dry, const float* wetRamp, const float* wet,
               int32_t frames) {
  for (int32_t i = 0; i < frames; ++i) out[i] = dryRamp[i] * dry[i] + wetRamp[i] * wet[i];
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
  for (int32_t k = 0; k < kParamCount; ++k) {
    Parameter* p = parameter(size_t(k));
    double v;
    switch (p->kind()) {
      case ParameterKind::Bool:
        v = p->asBool()->audioValue() ? 1.0 : 0.0;
        break;
      case ParameterKind::Integer:
      case ParameterKind::Enum: {
        IntegerParameter* ip = p->asInteger();
        int32_t i = ip->audioValue();
        v = double(i < ip->minimum() ? ip->minimum() : (i > ip->maximum() ? ip->maximum() : i));
        break;
      }
      case ParameterKind::Float:
      default: {
        FloatParameter* fp = p->asFloat();
        v = fp->audioValue();
        if (std::isnan(v)) v = fp->defaultValue();
        v = v < fp->minimum() ? fp->minimum() : (v > fp->maximum() ? fp->maximum() : v);
        break;
      }
    }
    snap.value[k] = float(v);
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

void HalverdClient::feedDisplays(float pan, float nearFar, float tilt, float gainModulation, const float* left,
                                 const float* right, int32_t frames) {
  // Holding the flag keeps the editor, and with it the displays, alive.
  if (!tryAcquireGraphics()) return;
  if (HalverdDisplayFeeds* feeds = displayFeeds_.load(std::memory_order_acquire)) {
    feeds->sendPanoramaFeedback(pan, nearFar, tilt, gainModulation, sampleRate_);
    feeds->sendPhaseSamples(left, right, frames, sampleRate_);
  }
  releaseGraphics();
}

void HalverdClient::processAudio(int32_t inputCount, const float* const* inputs, int32_t, float* const* outputs,
                                 int32_t frames, TimeInfo time) {
  const float* inL = inputs[0];
  const float* inR = inputCount == 2 ? inputs[1] : inputs[0];
  float* L = outputs[0];
  float* R = outputs[1];

  const ParameterSnapshot P = readParameters();
  const float amount = P.value[kGlobalAmount] * 0.01f;
  float pan = P.value[kPan] * amount / 90.0f;
  float tilt = P.value[kTiltFilter] * amount;
  float far = P.value[kFar] * amount;
  const float outputGain = std::exp(P.value[kOutputLevel] * 0.115129254758358f);
  const float phaseOffset = float(double(P.value[kLfoPhase]) * 0.017453292519943295);
  const int32_t wave = P.integer(kLfoWave);
  // Both readings use the phase the previous chunk left.
  const float lfoA = lfo_.valueAt(wave, 0.0f) * amount * 0.01f;
  const float lfoB = lfo_.valueAt(wave, phaseOffset) * amount * 0.01f;

  const double cyclesPerBeat = kLFOTempoCyclesPerBeat[P.integer(kLfoTempo)];
  if (cyclesPerBeat != 0.0 && time.hostIsPlaying) {
    lfo_.syncToTransport(time.timeInSamples, inverseSampleRate_, time.tempo, cyclesPerBeat);
  } else {
    float rate = cyclesPerBeat != 0.0 ? float(cyclesPerBeat * (time.tempo / 60.0)) : P.value[kLfoFreq];
    lfo_.advance(frames, rate);
  }

  pan += lfoA * P.value[kLfoPan];
  tilt += lfoB * P.value[kLfoTilt] * 6.0f;
  far += lfoB * P.value[kLfoFar] * 9.0f;
  const float nearFar = far < 6.0f ? far : 6.0f;
  const float gainModulation = lfoB * P.value[kLfoGain] + 1.0f;

  if (mainGate_.skipChunk(inL, inR, frames)) {
    std::memset(L, 0, size_t(frames) * sizeof(float));
    std::memset(R, 0, size_t(frames) * sizeof(float));
    feedDisplays(pan, nearFar, tilt, gainModulation, L, R, frames);
    return;
  }

  const bool reverbOn = P.on(kReverbEnable);
  const float roomSize = P.value[kRoomSize] * 0.01f;
  const float farRatio = nearFar / -24.0f;
  float early = 0.0f;
  if (reverbOn) {
    float e = P.value[kFarEarly] * 0.01f * farRatio * 0.822f;
    early = (e > 0.0f ? e : 0.0f) * amount;
  }
  const float nearness = nearFar / 6.0f;
  const float closeness = 1.0f - (nearness > 0.0f ? nearness : 0.0f);
  const float gainBlend = (1.0f - outputGain) * (1.0f - amount) + outputGain * gainModulation;
  float w = P.value[kStereoWidth] * 0.01f + P.value[kFarWidth] * 0.005f * (nearFar / 24.0f * 0.5863f);
  w = w > 0.0f ? w : 0.0f;
  const float width = (1.0f - amount) * (1.0f - w) + w;
  // Below the tank's rate the late pair is silent; weighting the dry signal by 1 - late
  // would then silence a full late mix, so the late mix counts as 0 there.
  float late = 0.0f;
  if (reverbOn && room_.lateActive()) late = clampFinite(P.value[kReverbLateMix] * 0.01f + farRatio * (P.value[kFarLateMix] * 0.01f * 0.56873f), 0.0f, 1.0f) * amount;

  float* dryL = slice(kDryL);
  float* dryR = slice(kDryR);
  float* sendL = slice(kSendL);
  float* sendR = slice(kSendR);
  float* earlyL = slice(kEarlyL);
  float* earlyR = slice(kEarlyR);
  float* lateL = slice(kLateL);
  float* lateR = slice(kLateR);
  copySanitized(inL, dryL, frames);
  copySanitized(inR, dryR, frames);
  if (reverbOn) {
    std::memcpy(sendL, dryL, size_t(frames) * sizeof(float));
    std::memcpy(sendR, dryR, size_t(frames) * sizeof(float));
  } else {
    std::memset(sendL, 0, size_t(frames) * sizeof(float));
    std::memset(sendR, 0, size_t(frames) * sizeof(float));
  }

  RoomControls controls;
  controls.stereoWidth = P.value[kStereoWidth];
  controls.decay = P.value[kReverbDecay];
  controls.tail = P.value[kRoomTail];
  controls.room = P.integer(kRoomAlgorithm);
  controls.farWidth = P.value[kFarWidth];
  controls.bass = P.value[kRoomBass];
  const RoomBuffers buffers = {sendL, sendR, slice(kMonoSend), slice(kTankInput), earlyL, earlyR, lateL, lateR};
  const float reverbGain = room_.process(buffers, frames, nearFar, roomSize, controls);

  // The mix ramps of the chunk, primed at the first chunk after a reset.
  float* earlyDryRamp = slice(kEarlyDryRamp);
  float* earlyWetRamp = slice(kEarlyWetRamp);
  float* lateDryRamp = slice(kLateDryRamp);
  float* lateWetRamp = slice(kLateWetRamp);
  const float mixTargets[BesselRamps::kLanes] = {1.0f - early, early * reverbGain, 1.0f - late, reverbGain * late};
  float* const mixRamps[BesselRamps::kLanes] = {earlyDryRamp, earlyWetRamp, lateDryRamp, lateWetRamp};
  if (fresh_) mixRamps_.prime(mixTargets);
  mixRamps_.process(mixTargets, mixRamps, frames);

  // Early mix.
  crossfade(L, earlyDryRamp, dryL, earlyWetRamp, earlyL, frames);
  crossfade(R, earlyDryRamp, dryR, earlyWetRamp, earlyR, frames);

  const float distanceGain = DistanceFilter::processPair(mainDistance_, L, R, lateDistance_, lateL, lateR, nearFar, frames);
  const float mainGain = distanceGain * 0.5f * gainBlend;
  const float lateGain = distanceGain * 0.5f * gainBlend;

  // Width as mid and side; width 1 doubles each channel, which the 0.5 above undoes.
  if (width_.settledAt(width))
    widen(L, R, width_.value(), frames);
  else
    for (int32_t i = 0; i < frames; ++i) widen(L + i, R + i, width_.next(width), 1);

  TiltFilter::processPair(mainTilt_, L, R, lateTilt_, lateL, lateR, tilt, frames);

  const float delayAmount = P.value[kPanDelay] * 0.01f * closeness;
  const float spectralAmount = P.value[kPanSpectral] * 0.01f * closeness;
  const float levelAmount = P.value[kPanLevel] * 0.01f * closeness;
  PsyPan::processPair(mainPan_, L, R, mainGain, latePan_, lateL, lateR, lateGain, pan, delayAmount, spectralAmount,
                      levelAmount, frames);

  // Predelay of the late signal.
  const float t = predelaySeconds(P, roomSize, time.tempo);
  const int32_t d = vexel::saturateToInt32(clampFinite(t, 0.0f, 1.0f) * sampleRate_ + 0.5f);
  predelayL_.feedBuffer(lateL, frames);
  predelayR_.feedBuffer(lateR, frames);
  if (frames > 0) {
    std::memcpy(lateL, predelayL_.block(d, frames), size_t(frames) * sizeof(float));
    std::memcpy(lateR, predelayR_.block(d, frames), size_t(frames) * sizeof(float));
  }

  // Late mix.
  crossfade(L, lateDryRamp, L, lateWetRamp, lateL, frames);
  crossfade(R, lateDryRamp, R, lateWetRamp, lateR, frames);

  if (P.on(kCheckMono)) {
    for (int32_t i = 0; i < frames; ++i) L[i] = R[i] = (L[i] + R[i]) * 0.5f;
  }

  fresh_ = false;
  feedDisplays(pan, nearFar, tilt, gainModulation, L, R, frames);
}

}  // namespace halverd
