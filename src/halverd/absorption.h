#pragma once
// The reverb's eight octave bands (125 Hz to 16 kHz): wall reflection factors by room,
// air absorption after ISO 9613-1, and the crossover that applies a gain per band.
#include <emmintrin.h>

#include <array>
#include <cstdint>

#include "halverd/octave_bands.h"
#include "halverd/rooms.h"
#include "halverd/sos64.h"

namespace halverd {

using BandValues = std::array<float, kBandCount>;

namespace absorption {

// (1 - alpha)^order per band for the walls of `room` (an index of kRooms); order 1 gives the
// reflection factors.
BandValues roomAbsorption(int room, float order);

// Attenuation coefficient in dB per metre at each band centre. humidity enters where the
// standard has relative humidity in percent, unconverted (0.5 means 0.5 %).
BandValues airAttenuation(float temperatureC, float pressureKPa, float humidity);

// Linear amplitude gain per band over distanceM metres of air.
BandValues airAbsorption(float distanceM, float temperatureC, float pressureKPa, float humidity);
// The same for an attenuation airAttenuation gave, for several distances in one air.
BandValues airAbsorption(float distanceM, const BandValues& attenuationDbPerM);

}  // namespace absorption

// Eight-band crossover tree of second-order (Q 0.5) sections whose low and high halves
// sum to an all-pass; phase-compensating all-passes make every band cross all seven
// crossovers once, so with alternating band polarities the bands sum back flat. Gains
// per band, then a one-pole low-pass on the sum: the decay filter of each tank line.
class BandSplitter {
 public:
  static constexpr int kCrossovers = kBandCount - 1;
  static constexpr int kMaxBlock = 8;  // samples per call in the tank's loop

  // Clears every history.
  void reset(float sampleRate);
  void clearHistory() {
    histories_ = {};
    outputHistory_ = {};
  }
  // Crossover i sits at crossover[i] x (1 + r x spread), r drawn from the generator
  // seeded with `seed`: one seed always gives the same tree.
  void design(uint32_t seed, float spread);
  void setGains(const BandValues& gains) { gains_ = gains; }
  void setOutputPole(double m) { outputPole_ = onePoleSection(m); }
  // in and out may alias.
  void process(const float* in, float* out, int32_t count);

  // The seven crossover frequencies of the last design (for tests and diagnostics).
  const std::array<float, kCrossovers>& crossoversHz() const { return crossoverHz_; }

  // Two sections side by side, lane 0 on the upper half of the tree, lane 1 on the lower.
  // The tree pairs up exactly: every step of one half has its twin in the other.
  struct SectionPair {
    double b0[2], b1[2], b2[2], a1[2], a2[2];
  };
  static constexpr int kPairs = 12;  // 14 low/high-passes and 10 all-passes
  using Sections = std::array<SectionPair, kPairs>;
  // The pair whose outputs each pair filters (pair 0 takes the input).
  static constexpr int kPairInput[kPairs] = {-1, 0, 1, 2, 3, 3, 5, 4, 6, 6, 7, 7};
  // The pairs whose outputs are bands k (lane 1) and k + 4 (lane 0).
  static constexpr int kBandPair[4] = {9, 8, 11, 10};
  // The sections of the tree `design` builds for these arguments, and its crossovers.
  static Sections designSections(uint32_t seed, float spread, float sampleRate,
                                 std::array<float, kCrossovers>& crossoverHz);

 private:
  float processSample(float in);
  // The gains' sum of the bands (lane 1 bands 0..3, lane 0 bands 4..7) through the output pole.
  float sumBands(__m128d b40, __m128d b51, __m128d b62, __m128d b73);

  struct HistoryPair {
    double x1[2], x2[2], y1[2], y2[2];
  };

  BandValues gains_{};
  Sections sections_{};
  std::array<HistoryPair, kPairs> histories_{};
  SosCoefficients outputPole_ = onePoleSection(0.0);
  SosHistory outputHistory_{};
  std::array<float, kCrossovers> crossoverHz_{};
  float sampleRate_ = 0;
};

}  // namespace halverd
