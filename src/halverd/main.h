#pragma once
// The plug-in's client: declares the parameters, the factory presets and the channel
// layouts, sizes its processing state on reset and renders each chunk.
#include <atomic>
#include <cstdint>

#include "halverd/bessel_ramps.h"
#include "halverd/display_feeds.h"
#include "halverd/distance.h"
#include "halverd/halverd_param.h"
#include "halverd/lfo.h"
#include "halverd/main_parameters.h"
#include "halverd/one_pole_smoother.h"
#include "halverd/psypan.h"
#include "halverd/room.h"
#include "halverd/silence_gate.h"
#include "halverd/tiltfilter.h"
#include "vexel/client/client.h"
#include "vexel/dsp/delayline.h"

namespace vexel::client {
class BoolParameter;
class IntegerParameter;
class FloatParameter;
}  // namespace vexel::client

namespace halverd {

// The block processing reads parameters 0 .. kRoomBass; the delay and circuit-bend ones
// are declared, stored and shown, but shape no sound.
constexpr int32_t kProcessedParamCount = kRoomBass + 1;

// One chunk's parameter values, read once without locks and kept within their ranges.
struct ParameterSnapshot {
  float value[kProcessedParamCount];  // plain values; enumerations and switches as numbers
  int32_t integer(HalverdParam p) const { return int32_t(value[p]); }
  bool on(HalverdParam p) const { return value[p] != 0.0f; }
};

class HalverdClient : public vexel::client::Client {
 public:
  HalverdClient();
  ~HalverdClient() override;

  vexel::client::PluginInfo buildInfo() override;
  vexel::Vec<vexel::client::LegalIO> buildLegalIO() override;
  vexel::Vec<vexel::client::Parameter*> buildParameters() override;
  vexel::Vec<vexel::client::Preset*> buildPresets() override;
  int32_t maxFramesInProcess() override;
  void reset(double sampleRate, int32_t maxFrames, int32_t inputs, int32_t outputs) override;
  void processAudio(int32_t inputCount, const float* const* inputs, int32_t outputCount, float* const* outputs,
                    int32_t frames, vexel::client::TimeInfo time) override;
  int32_t latencySamples(double sampleRate) override;
  float tailSizeInSeconds() override;
  vexel::client::IGraphics* createGraphics() override;

  // Gives every processing buffer back; the destructor calls it.
  void freeBuffers();

  // Read-only views for tests and tools.
  float sampleRate() const { return sampleRate_; }
  double inverseSampleRate() const { return inverseSampleRate_; }
  const SilenceGate& mainGate() const { return mainGate_; }
  const vexel::dsp::DelayLine& predelayLeft() const { return predelayL_; }
  const LFO& lfo() const { return lfo_; }
  size_t scratchBytes() const { return scratchBytes_; }

 protected:
  // The editor's displays, which the audio thread feeds while it holds the GUI flag. Set
  // by createGraphics before the flag publishes the editor.
  void setDisplayFeeds(HalverdDisplayFeeds* feeds) { displayFeeds_.store(feeds, std::memory_order_release); }

 private:
  struct Slice {
    int32_t length;
    float* data;
  };
  struct Scratch {
    float* base;
    float* cursor;
  };
  // Where the LFO moves the sound this chunk; the displays show it too.
  struct Placement {
    float pan, tilt, nearFar, gainModulation;
  };
  // The chunk's mix targets and amounts, from the parameters and the placement.
  struct MixLevels {
    bool reverbOn;
    float early, late, gainBlend, width, closeness;
  };
  enum SliceName {
    kMonoSend, kSendL, kSendR, kTankInput, kLateL, kLateR, kEarlyL, kEarlyR, kDryL, kDryR,
    kLateDryRamp, kLateWetRamp, kEarlyDryRamp, kEarlyWetRamp, kSliceCount
  };

  void layoutScratch(Scratch& scratch, int32_t maxFrames);
  ParameterSnapshot readParameters() const;
  float predelaySeconds(const ParameterSnapshot& p, float roomSize, double tempo) const;
  // The chunk's steps, in the order processAudio runs them.
  Placement modulatedPlacement(const ParameterSnapshot& p) const;
  void advanceLfo(const ParameterSnapshot& p, const vexel::client::TimeInfo& time, int32_t frames);
  MixLevels mixLevels(const ParameterSnapshot& p, const Placement& place);
  float outputGain(float decibels);
  void takeInput(const float* inL, const float* inR, bool reverbOn, int32_t frames);
  float processRoom(const ParameterSnapshot& p, float nearFar, int32_t frames);
  void rampMix(const MixLevels& mix, float reverbGain, int32_t frames);
  void mixEarly(float* L, float* R, int32_t frames);
  float applyDistance(float* L, float* R, float nearFar, int32_t frames);
  void applyWidth(float* L, float* R, float width, int32_t frames);
  void applyTilt(float* L, float* R, float tilt, int32_t frames);
  void applyPan(const ParameterSnapshot& p, float* L, float* R, float gain, const Placement& place, float closeness,
                int32_t frames);
  void predelayLate(const ParameterSnapshot& p, double tempo, int32_t frames);
  void mixLate(float* L, float* R, int32_t frames);
  void feedDisplays(const Placement& place, const float* left, const float* right, int32_t frames);
  float* slice(SliceName s) { return slices_[s].data; }

  // The parameters gathered by kind when they are built, so that readParameters reads each
  // one with no call and no test of its kind.
  template <class P>
  struct Reading {
    int32_t index;
    const P* parameter;
  };
  // The floats two at a time, laid out as vector lanes load them; each float's limits and
  // default, fixed when it is built, sit beside its pointer. An odd last float fills both
  // lanes.
  struct FloatPair {
    const vexel::client::FloatParameter* parameter[2];
    double minimum[2], maximum[2], fallback[2];
    int32_t index[2];
  };
  struct ParameterReaders {
    Reading<vexel::client::BoolParameter> bools[kProcessedParamCount];
    Reading<vexel::client::IntegerParameter> integers[kProcessedParamCount];
    FloatPair floatPairs[(kProcessedParamCount + 1) / 2];
    int32_t boolCount = 0, integerCount = 0, floatCount = 0;
  };

  double inverseSampleRate_ = __builtin_nan("");
  float sampleRate_ = __builtin_nanf("");
  ParameterReaders readers_ = {};
  PsyPan mainPan_;
  PsyPan latePan_;
  TiltFilter mainTilt_;
  TiltFilter lateTilt_;
  DistanceFilter mainDistance_;
  DistanceFilter lateDistance_;
  LFO lfo_;
  OnePoleSmoother width_;
  SilenceGate mainGate_;
  RoomReverb room_;
  Slice slices_[kSliceCount] = {};
  vexel::dsp::DelayLine predelayL_;
  vexel::dsp::DelayLine predelayR_;
  BesselRamps mixRamps_;  // early dry, early wet, late dry, late wet
  // The output level's amplitude, kept while the level's bits repeat.
  struct OutputGain {
    uint32_t decibelBits;
    float gain;
  };
  OutputGain outputGain_ = {0x7FC00001u, 0.0f};  // a NaN pattern: the snapshot holds no NaN
  bool fresh_ = true;  // no chunk processed since the reset
  Scratch scratch_ = {};
  size_t scratchBytes_ = 0;
  std::atomic<HalverdDisplayFeeds*> displayFeeds_{nullptr};
};

}  // namespace halverd
