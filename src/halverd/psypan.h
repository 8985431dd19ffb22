#pragma once
// Psycho-acoustic panner: places a stereo block with three hearing cues, each with its own
// amount (1 = nominal): interaural delay (up to 0.7 ms, gliding fractional delays), head
// shadow (high shelf at 4032 Hz) and a level law (4.1 dB between the ears at the sides),
// then applies the output gain. Both ears are delayed by at least 3 samples: the latency.
#include <cstdint>

#include "halverd/bessel_ramps.h"
#include "halverd/gliding_lanes.h"
#include "tolvar/dsp/iir.h"
#include "tolvar/dsp/snappingsmoother.h"
#include "vexel/core/vec.h"
#include "vexel/dsp/delayline.h"

namespace halverd {

class PsyPan {
 public:
  static constexpr int32_t kLatencySamples = 3;

  PsyPan() = default;
  PsyPan(const PsyPan&) = delete;
  PsyPan& operator=(const PsyPan&) = delete;
  ~PsyPan() { part(); }

  // Sizes the rings and the gain scratch (the only allocation) and restarts: the first
  // block starts every ear delay, level gain and shelf at its target; later ones glide.
  void reset(float sampleRate, int32_t maxFrames);
  void release();

  // pan -1 (left) .. +1 (right), beyond that only the head shadow grows; amounts 0 .. 2;
  // outputGain linear. Both channels in place; frames from 0 to the reset's maxFrames.
  void process(float* left, float* right, float pan, float delayAmount, float spectralAmount, float levelAmount,
               float outputGain, int32_t frames);
  // Two panners given the same placement (the engine's main and late pairs), each with
  // its own output gain: the results of process on each, the ear delays and tap weights
  // worked out once for both while their delay states agree.
  static void processPair(PsyPan& first, float* firstLeft, float* firstRight, float firstGain, PsyPan& second,
                          float* secondLeft, float* secondRight, float secondGain, float pan, float delayAmount,
                          float spectralAmount, float levelAmount, int32_t frames);

  // Ear delays in whole samples that a pan settles to.
  struct DelayTargets {
    float left, right;
  };
  DelayTargets delayTargets(float pan, float delayAmount) const;

  // Head-shadow shelves of the two ears for gains in dB at the reset's rate.
  void shelfDesigns(float leftDb, float rightDb, tolvar::dsp::BiquadSection& left,
                    tolvar::dsp::BiquadSection& right) const;

  int32_t ringCapacity() const { return ringLeft_.capacity(); }

 private:
  // The six tap weights of the last fraction read from one ring: a settled delay reads the
  // same fraction for long stretches (an integer added within one binade keeps it).
  struct TapWeights {
    uint32_t fractionBits = ~0u;  // a NaN pattern: no fraction has it
    float w[8] = {};  // w0 .. w5, then two spare lanes
  };
  // The ring offset of a read delay samples back, its six weights left in cache.
  int32_t tapsFor(float delay, TapWeights& cache) const;
  // A settled delay of whole samples: the block's reads are plain copies of the ring.
  bool readsWhole(const tolvar::dsp::SnappingSmoother& delay, float target, int32_t frames) const;
  void copyWhole(const vexel::dsp::DelayLine& ring, float delay, TapWeights& cache, float* out, int32_t frames) const;
  DelayTargets cachedDelayTargets(float pan, float delayAmount);
  // Rings, read positions and delay glides in the same state.
  bool readsLike(const PsyPan& other) const;
  // Ends a pairing of processPair: the second panner takes back its delay state, caches
  // and level lanes from the first.
  void part();
  // Head shadow, level law and output gain over the delayed block.
  void shadeAndLevel(float* left, float* right, float pan, float spectralAmount, float levelAmount, float outputGain,
                     int32_t frames);
  void shade(float* left, float* right, float pan, float spectralAmount, int32_t frames);
  // The shelves' targets for a block, and at the first block their start; true when
  // they are not the last block's.
  bool prepareShelves(float pan, float spectralAmount);
  // The level gains' targets, which prime the ramps at the first block after a reset.
  struct LevelTargets {
    float left, right;
  };
  LevelTargets levelTargets(float pan, float levelAmount, float outputGain);

  // Per-block values kept while the bits of what they come from repeat.
  struct DelayCache {
    uint32_t panBits, amountBits;
    DelayTargets targets;
  };
  struct ShelfCache {
    uint32_t leftDbBits, rightDbBits;
    tolvar::dsp::BiquadSection left, right;
  };
  struct LevelCache {
    uint32_t levelBits, panBits, gainBits;
    float left, right;
  };

  float sampleRate_ = 0.0f;
  vexel::dsp::DelayLine ringLeft_, ringRight_;
  TapWeights tapsLeft_, tapsRight_;
  tolvar::dsp::SnappingSmoother delayLeft_, delayRight_;
  BesselRamps levels_;  // lanes 0 and 1 the left and right level gains; 2 and 3 idle
  GlidingPair shelves_;  // left and right head-shadow shelves
  double shelfGlide_ = 0.0;
  double shelfAlpha_ = 0.0, shelfCos_ = 0.0;  // of the head-shadow shelf's corner at this rate
  DelayCache delayCache_ = {};
  ShelfCache shelfCache_ = {};
  LevelCache levelCache_ = {};
  bool cached_ = false;  // the three caches hold values of this reset
  vexel::Vec<float> scratch_{32};  // four level-gain lanes, maxFrames each
  int32_t maxFrames_ = 0;
  float largestTarget_ = 0.0f;  // keeps every six-tap read inside the written history
  float largestRead_ = 0.0f;
  bool fresh_ = true;  // no block since the reset
  // Set on both by processPair while the two read alike and nothing else has touched them
  // since: the second's delay state, delay and shelf caches and level ramps are then kept
  // by the first (its ramps' lanes 2 and 3), and its own copies are stale until part().
  PsyPan* partner_ = nullptr;
  bool leads_ = false;
  // The pair's placement inputs, bit for bit, of the last paired block.
  struct PairInputs {
    uint32_t pan, delayAmount, spectralAmount, levelAmount, firstGain, secondGain;
    bool operator==(const PairInputs&) const = default;
  };
  PairInputs pairInputs_ = {};
  // The targets and length of the last paired block when it read whole samples.
  struct WholeReads {
    uint32_t leftBits, rightBits;
    int32_t frames;  // 0: the block did not
    bool operator==(const WholeReads&) const = default;
  };
  WholeReads wholeReads_ = {};
};

}  // namespace halverd
