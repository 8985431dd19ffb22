#pragma once
// The plug-in's low-frequency oscillator: ten waveforms read at the phase plus an offset,
// free-running in Hz or locked to the host's tempo and position in cycles per beat.
// Read twice and moved once per chunk; every value lies in [-1, 1].
#include <cstdint>

namespace halverd {

enum class LFOWave : int32_t {
  Sine = 0,
  HalfSine = 1,
  Triangle = 2,
  TriPow2 = 3,
  Square = 4,
  Pwm25 = 5,
  Triplet = 6,
  Saw = 7,
  RandomSmooth = 8,
  RandomRaw = 9,
};
constexpr int32_t kLFOWaveCount = 10;

constexpr const char* kLFOWaveLabels[kLFOWaveCount] = {
    "Sine", "Half-sine", "Triangle", "TriPow2", "Square", "PWM 25%", "Triplet", "Saw", "Random Smooth", "Random Raw",
};

// "LFO Tempo": cycles per beat by index; index 0 ("Free") runs at the rate in Hz.
constexpr int32_t kLFOTempoCount = 14;
constexpr const char* kLFOTempoLabels[kLFOTempoCount] = {
    "Free", "128/4", "64/4", "32/4", "24/4", "16/4", "12/4", "8/4", "6/4", "4/4", "3/4", "2/4", "1/4", "1/8",
};
constexpr double kLFOTempoCyclesPerBeat[kLFOTempoCount] = {
    0.0, 1.0 / 32, 1.0 / 16, 1.0 / 8, 1.0 / 6, 1.0 / 4, 1.0 / 3, 1.0 / 2, 2.0 / 3, 1.0, 4.0 / 3, 2.0, 4.0, 8.0,
};

class LFO {
 public:
  // Random offset DEADBEEF: the random waveforms restart at table entry 751.
  static constexpr int32_t kTableOffsetAtReset = int32_t(0xDEADBEEFu);

  void reset(float sampleRate);

  // The waveform's value at phase + offset (radians). A waveform outside 0..9 is a fatal trap.
  float valueAt(int32_t waveform, float offset) const;

  // Free-running move by one chunk. A rate that makes the step non-finite leaves the
  // oscillator where it is.
  void advance(int32_t frames, float rateHz);

  // Sets the phase from the host's transport, 34.894 ms ahead of its position. A tempo
  // or position that gives no finite phase leaves the oscillator where it is.
  void syncToTransport(int64_t positionSamples, double inverseSampleRate, double tempoBpm, double cyclesPerBeat);

  float phaseIncrement() const { return phaseIncrement_; }
  float phase() const { return phase_; }
  double accumulated() const { return accumulated_; }

 private:
  float phaseIncrement_ = 0.0f;
  float phase_ = 0.0f;
  double accumulated_ = 0.0;  // unwrapped; counts cycles for the random waveforms
  int32_t tableOffset_ = kTableOffsetAtReset;
};

}  // namespace halverd
