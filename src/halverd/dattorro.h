#pragma once
// The late reverb: DattorroInput band-limits and diffuses the mono send; DattorroTank is
// a figure-eight loop of four delay lines and four modulated all-passes (the topology,
// lengths and output taps of Dattorro's plate), where every pass through a line goes
// through an eight-band decay filter fed by wall and air absorption and the decay rules.
#include <array>
#include <cstdint>

#include "halverd/absorption.h"
#include "halverd/band_splitter_bank.h"
#include "halverd/design_inputs.h"
#include "halverd/early.h"
#include "halverd/sos64.h"
#include "tolvar/dsp/besselsmoother.h"
#include "vexel/core/vec.h"
#include "vexel/dsp/delayline.h"

namespace halverd {

// Eight all-passes in series whose gains rise with the send's transients (a fast peak
// follower minus a slow average of its level in dB, smoothed by a 30.25 Hz Bessel).
class DattorroInput {
 public:
  static constexpr int kStages = 8;

  // The client resets with maxSize 2.07.
  void reset(float sampleRate, int32_t maxFrames, float maxSize);
  void release();

  // input and output must not alias. s scales the stage delays (0.8518 x room size),
  // gain the stage gains, cutoff is the input one-pole's corner in Hz.
  void process(const float* input, float* output, int32_t frames, float s, float gain, float cutoff);
  // Silences the stages, the input filter and the envelope follower; allocates nothing.
  void clear();

  float peakDb() const { return peak_; }
  float averageDb() const { return average_; }
  // The smoothed gain factor of the last processed block.
  const float* envelope() const { return envelope_.data() + kEnvelopePadding; }
  const AllpassDelay& stage(int k) const { return stages_[k]; }

 private:
  AllpassDelay stages_[kStages];
  float sampleRate_ = 0;
  // The last chunk's input pole, stage taps and gains, and what they were made from.
  DesignInputs<1> cutoffInput_;
  SosCoefficients inputPole_ = onePoleSection(0.0);
  DesignInputs<2> stageInputs_;  // size scale, gain scale
  AllpassDelay::Tap taps_[kStages] = {};
  float stageGains_[kStages] = {};
  SosHistory inputHistory_{};
  float envelopeCoefficient_ = 0;
  float peak_ = 0, average_ = 0;
  static constexpr size_t kEnvelopePadding = kStages - 1;
  vexel::Vec<float> envelope_;  // a chunk's, between kEnvelopePadding zeros either side
  tolvar::dsp::BesselSmoother envelopeFilter_;
  float maxSize_ = 0;
  int32_t maxFrames_ = 0;
};

// Smooth random modulator: quintic glides between successive generator values.
struct RandomModulator {
  float sampleRate = 0;
  float from = 0;
  float phase = 0;      // 0..1 along the current glide
  float increment = 0;  // per sample
  float to = 0;
  uint32_t seed = 0;

  // Starts as if seeded with `seed` and stepped twice.
  void reset(float rate, uint32_t startSeed);
  void fill(float* out, int32_t frames);

 private:
  friend struct ModulatorLanes;
  // One glide ended (phase above 1): on to the next generator value.
  void advance();
};

// Four RandomModulators side by side, a lane each, as one register of each field holds them.
struct ModulatorLanes {
  float phase[4], from[4], to[4], increment[4];
  uint32_t seed[4];
  float sampleRate[4];

  RandomModulator lane(int k) const;
  void setLane(int k, const RandomModulator& m);
  // fill for the four at once: each lane gives its modulator's bits.
  void fill(float* const out[4], int32_t frames);

 private:
  // Every lane whose glide ended (phase above 1) on to its next value; kept out of fill's loop.
  [[gnu::noinline]] void advance();
};

// Everything the room section hands the tank each chunk.
struct TankSettings {
  BandValues bands;     // wall reflection factors after the bass adjustment
  float decay;          // "Reverb Decay" / 100
  float roomSize;       // "Room Size" / 100
  float diffusionSize;  // all-pass gain scale
  float tail;           // decay tilt across the bands
  float modRate;        // Hz
  float modDepth;       // excursion factor
  float temperatureC;
  float pressureKPa;
  float humidity;
  float tankCutoffHz;
  int32_t room;  // an index of kRooms, whose decay seed detunes the crossovers
};

class DattorroTank {
 public:
  static constexpr float kMinSampleRate = 40000.0f;  // silent below

  // The client resets with maxSize 1.5.
  void reset(float sampleRate, int32_t maxFrames, float maxSize);
  void release();

  // input must not alias the outputs.
  void process(const float* input, float* outLeft, float* outRight, int32_t frames, const TankSettings& s);
  // Silences the lines, all-passes and decay filters; allocates nothing.
  void clear();

  // False below the sample-rate threshold, where the tank only writes silence.
  bool active() const { return sampleRate_ >= kMinSampleRate; }

  const AllpassDelay& allpass(int k) const { return allpasses_[k]; }
  const vexel::dsp::DelayLine& line(int k) const { return delayLines_[k]; }
  RandomModulator modulator(int k) const { return modulators_.lane(k); }

 private:
  struct LineTap {
    int32_t whole;  // k0, relative to the newest sample when the block starts
    float frac;     // f
  };
  // What a chunk's blocks read, kept while the room size, modulation depth and diffusion
  // repeat their bits.
  struct ChunkConstants {
    LineTap lineTap[4];  // the read S_k samples before the frame, split once per chunk
    float excursion;     // reference samples of modulation
    float gainA, gainB;
    float roomSize;
    int32_t tapL[7], tapR[7];
  };
  void setChunkConstants(const TankSettings& s);
  void setDecayFilters(const TankSettings& s);
  // n frames: a full block, or one frame of a chunk's remainder (each its own copy, so
  // that a 1-frame host call runs no loop or feed meant for a block).
  template <int32_t n>
  void runBlock(const float* x, float* outLeft, float* outRight, const float* const* mod, const ChunkConstants& c);

  float sampleRate_ = 0;
  AllpassDelay allpasses_[4];
  vexel::dsp::DelayLine delayLines_[4];
  BandSplitterBank decayFilters_;  // tree k filters line k's pass
  int32_t designedRoom_ = -1;  // the room the crossovers were last designed for; -1 after a reset
  DesignRecord<TankSettings> settingsInputs_;  // the last chunk's settings
  DesignInputs<16> decayInputs_;  // what the decay filters' gains and poles were set from
  ChunkConstants chunk_ = {};
  DesignInputs<3> chunkInputs_;  // what chunk_ was set from
  ModulatorLanes modulators_{};
  vexel::Vec<float> modulation_;  // four buffers of maxFrames
  float block_[4][BandSplitterBank::kMaxBlock] = {};  // each decay filter's samples of the block
  float maxSize_ = 0;
  int32_t maxFrames_ = 0;
};

}  // namespace halverd
