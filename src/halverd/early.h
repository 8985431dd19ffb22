#pragma once
// Early reflections: each channel through a three-level nested all-pass whose innermost
// delay is swept by a slow quadrature oscillator (sine left, cosine right), so that the
// two channels decorrelate. AllpassDelay is the reverb's interpolated all-pass element.
#include <cstdint>

#include "halverd/design_inputs.h"
#include "vexel/core/vec.h"
#include "vexel/dsp/delayline.h"

namespace halverd {

// A delay line read through a first-order all-pass interpolator.
struct AllpassDelay {
  float sampleRate = 0;
  vexel::dsp::DelayLine line;
  float state = 0;  // the interpolator's previous output

  // Sizes the line for `capacity` samples, clears it and the interpolator.
  void reset(float rate, int32_t capacity);
  void clear() {
    line.clear();
    state = 0;
  }

  // Delay in samples d split as t = d - 1 into whole samples and the interpolation
  // coefficient 1 - frac(t) (not (1 - f) / (1 + f)).
  struct Tap {
    int32_t whole;
    float eta;
  };
  static Tap tapFor(float delaySamples) {
    float t = delaySamples - 1.0f;
    int32_t whole = int32_t(t);
    return {whole, 1.0f - (t - float(whole))};
  }

  float read(Tap tap) {
    const float* newest = line.newest();
    float r = tap.eta * newest[-tap.whole] + newest[-tap.whole - 1] - tap.eta * state;
    state = r;
    return r;
  }
  Tap tapAt(float delaySeconds) const { return tapFor(delaySeconds * sampleRate); }
};

// Three all-pass lattices, each nested in the delay path of the one outside it.
class NestedAllpass {
 public:
  // Every level's line holds int(sampleRate x maxSeconds + 0.5) + 1 samples.
  void reset(float sampleRate, float maxSeconds);
  void release();

  // Times in seconds and gains for levels 3 (innermost), 2 and 1 (outer).
  float step(float x, float time3, float time2, float time1, float g3, float g2, float g1) {
    return step(x, level_[2].tapAt(time3), level_[1].tapAt(time2), level_[0].tapAt(time1), g3, g2, g1);
  }
  // The same with the taps already split, for delays that hold for a whole chunk.
  float step(float x, AllpassDelay::Tap tap3, AllpassDelay::Tap tap2, AllpassDelay::Tap tap1, float g3, float g2,
             float g1) {
    float r1 = level_[0].read(tap1);
    float r2 = level_[1].read(tap2);
    float r3 = level_[2].read(tap3);
    float u1 = x - g1 * r1;
    float u2 = u1 - g2 * r2;
    float u3 = u2 - g3 * r3;
    level_[2].line.feedSample(u3);
    float y3 = (1.0f - g3 * g3) * r3 + g3 * u2;
    level_[1].line.feedSample(y3);
    float y2 = (1.0f - g2 * g2) * r2 + g2 * u1;
    level_[0].line.feedSample(y2);
    return (1.0f - g1 * g1) * r1 + g1 * x;
  }

  // Two nested all-passes over a chunk side by side in two lanes, in place: each gets
  // step()'s operations in step()'s order. innerSeconds[c][i] is channel c's innermost
  // delay for frame i; the other two levels hold their taps for the chunk.
  static void processTwo(NestedAllpass& left, NestedAllpass& right, float* leftInOut, float* rightInOut,
                         const float* leftInnerSeconds, const float* rightInnerSeconds, AllpassDelay::Tap tap2,
                         AllpassDelay::Tap tap1, float g3, float g2, float g1, int32_t frames);

  const AllpassDelay& level(int i) const { return level_[i]; }
  void clear() {
    for (AllpassDelay& l : level_) l.clear();
  }

 private:
  AllpassDelay level_[3];  // outer, middle, innermost
};

class EarlyDiffuser {
 public:
  static constexpr float kOscillatorHz = 2.2186f;

  // The client resets with maxSize 1.5, the largest room.
  void reset(float sampleRate, float maxSize, int32_t maxFrames);
  void release();

  // Filters both channels in place; roomSize 0.2..maxSize, earlyGain the room's.
  void process(float* left, float* right, int32_t frames, float roomSize, float earlyGain);
  // Silences the diffusers' history; allocates nothing.
  void clear() {
    left_.clear();
    right_.clear();
  }

  float rotorX() const { return rotorX_; }
  float rotorY() const { return rotorY_; }
  const NestedAllpass& channel(int c) const { return c ? right_ : left_; }

 private:
  float rotorX_ = 1, rotorY_ = 0;
  float rotationCos_ = 1, rotationSin_ = 0;  // one sample's turn, fixed by the rate
  NestedAllpass left_, right_;
  // The outer two levels' taps and gains, kept while the room size and gain repeat.
  DesignInputs<2> levelInputs_;  // room size, early gain
  AllpassDelay::Tap tap2_{}, tap1_{};
  float g2_ = 0, g1_ = 0;
  vexel::Vec<float> sineBuffer_, cosineBuffer_;
  float maxSize_ = 0;
  int32_t maxFrames_ = 0;
};

}  // namespace halverd
