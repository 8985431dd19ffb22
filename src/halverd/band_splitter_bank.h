#pragma once
// Four BandSplitters side by side, as the tank's four decay filters: every coefficient and
// history is stored tree-interleaved (lanes 2t and 2t + 1 belong to tree t, in a
// BandSplitter's lane order), so the four trees run in two AVX2 or four SSE2 registers
// with no joining or splitting per block. Each tree gives the bits a BandSplitter with the
// same design, gains and pole gives.
#include <array>
#include <cstdint>

#include "halverd/absorption.h"

namespace halverd {

class BandSplitterBank {
 public:
  static constexpr int kTrees = 4;
  static constexpr int kMaxBlock = BandSplitter::kMaxBlock;

  void reset(float sampleRate);
  void clearHistory();
  // Tree t as BandSplitter::design(seed, spread) builds it.
  void design(int tree, uint32_t seed, float spread);
  void setGains(int tree, const BandValues& gains);
  void setOutputPole(int tree, double m);
  // Filters n <= kMaxBlock samples of each tree's buffer in place.
  void process(float* const inOut[kTrees], int32_t n);

  // Eight lanes, two per tree. No over-alignment: the client is allocated with malloc's
  // alignment, so the kernels load and store unaligned.
  struct Lanes {
    double v[2 * kTrees];
  };
  struct Section {
    Lanes b0, b1, b2, a1, a2;
  };
  struct History {
    Lanes x1, x2, y1, y2;
  };
  // The output one-pole: a lane per tree.
  struct Pole {
    double b0[kTrees], b1[kTrees], b2[kTrees], a1[kTrees], a2[kTrees];
    double x1[kTrees], x2[kTrees], y1[kTrees], y2[kTrees];
  };
  struct State {
    std::array<Section, BandSplitter::kPairs> sections;
    std::array<History, BandSplitter::kPairs> histories;
    float gains[kBandCount][kTrees];  // band-major, a lane per tree
    Pole pole;
  };
  const State& state() const { return state_; }

 private:
  State state_{};
  float sampleRate_ = 0;
};

// The kernels, for tests that hold both to the same bits.
void processBankSse2(BandSplitterBank::State& s, float* const inOut[BandSplitterBank::kTrees], int32_t n);
void processBankAvx2(BandSplitterBank::State& s, float* const inOut[BandSplitterBank::kTrees], int32_t n);

}  // namespace halverd
