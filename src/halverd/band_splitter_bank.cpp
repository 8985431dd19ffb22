#include "halverd/band_splitter_bank.h"

#include <emmintrin.h>

#include "vexel/core/cpu.h"

namespace halverd {

void BandSplitterBank::reset(float sampleRate) {
  sampleRate_ = sampleRate;
  clearHistory();
}

void BandSplitterBank::clearHistory() {
  state_.histories = {};
  Pole& p = state_.pole;
  for (int t = 0; t < kTrees; ++t) p.x1[t] = p.x2[t] = p.y1[t] = p.y2[t] = 0.0;
}

void BandSplitterBank::design(int tree, uint32_t seed, float spread) {
  std::array<float, BandSplitter::kCrossovers> crossoverHz;
  const BandSplitter::Sections sections = BandSplitter::designSections(seed, spread, sampleRate_, crossoverHz);
  for (int p = 0; p < BandSplitter::kPairs; ++p) {
    const BandSplitter::SectionPair& from = sections[size_t(p)];
    Section& to = state_.sections[size_t(p)];
    for (int lane = 0; lane < 2; ++lane) {
      const int at = 2 * tree + lane;
      to.b0.v[at] = from.b0[lane];
      to.b1.v[at] = from.b1[lane];
      to.b2.v[at] = from.b2[lane];
      to.a1.v[at] = from.a1[lane];
      to.a2.v[at] = from.a2[lane];
    }
  }
}

void BandSplitterBank::setGains(int tree, const BandValues& gains) {
  for (int j = 0; j < kBandCount; ++j) state_.gains[j][tree] = gains[size_t(j)];
}

void BandSplitterBank::setOutputPole(int tree, double m) {
  const SosCoefficients c = onePoleSection(m);
  Pole& p = state_.pole;
  p.b0[tree] = c.b0;
  p.b1[tree] = c.b1;
  p.b2[tree] = c.b2;
  p.a1[tree] = c.a1;
  p.a2[tree] = c.a2;
}

void BandSplitterBank::process(float* const inOut[kTrees], int32_t n) {
  if (vexel::cpu::simdLevel() == vexel::cpu::SimdLevel::Avx2) {
    processBankAvx2(state_, inOut, n);
  } else {
    processBankSse2(state_, inOut, n);
  }
}

namespace {

constexpr int kTrees = BandSplitterBank::kTrees;
constexpr int kMaxBlock = BandSplitterBank::kMaxBlock;
constexpr int kPairs = BandSplitter::kPairs;

// BandSplitter's section step for tree t's two lanes, over n samples with the history in
// registers: ((b1 x1 + b2 x2) - a2 y2 - a1 y1) + b0 x, the output rounded to 32 bits.
inline void runTree(const BandSplitterBank::Section& c, BandSplitterBank::History& h, int t, const __m128d* x,
                    __m128d* out, int32_t n) {
  const int at = 2 * t;
  const __m128d b0 = _mm_loadu_pd(c.b0.v + at), b1 = _mm_loadu_pd(c.b1.v + at), b2 = _mm_loadu_pd(c.b2.v + at);
  const __m128d a1 = _mm_loadu_pd(c.a1.v + at), a2 = _mm_loadu_pd(c.a2.v + at);
  __m128d x1 = _mm_loadu_pd(h.x1.v + at), x2 = _mm_loadu_pd(h.x2.v + at);
  __m128d y1 = _mm_loadu_pd(h.y1.v + at), y2 = _mm_loadu_pd(h.y2.v + at);
  for (int32_t j = 0; j < n; ++j) {
    __m128d y = _mm_mul_pd(b1, x1);
    y = _mm_add_pd(y, _mm_mul_pd(b2, x2));
    y = _mm_sub_pd(y, _mm_mul_pd(a2, y2));
    y = _mm_sub_pd(y, _mm_mul_pd(a1, y1));
    y = _mm_add_pd(y, _mm_mul_pd(b0, x[j]));
    x2 = x1;
    x1 = x[j];
    y2 = y1;
    y1 = y;
    out[j] = _mm_cvtps_pd(_mm_cvtpd_ps(y));
  }
  _mm_storeu_pd(h.x1.v + at, x1);
  _mm_storeu_pd(h.x2.v + at, x2);
  _mm_storeu_pd(h.y1.v + at, y1);
  _mm_storeu_pd(h.y2.v + at, y2);
}

// Two trees' lanes [upper, lower] as floats [upper t, lower t, upper t+1, lower t+1].
inline __m128 joinTrees(__m128d first, __m128d second) {
  return _mm_movelh_ps(_mm_cvtpd_ps(first), _mm_cvtpd_ps(second));
}

// Sections p..kPairs - 1 of the four trees for one frame, unrolled: a 1-frame call runs no
// section loop.
template <int p>
[[gnu::always_inline]] inline void runSectionsOfOneFrame(BandSplitterBank::State& s, const __m128d (*input)[kMaxBlock],
                                                         __m128d (*signal)[kTrees][kMaxBlock]) {
  constexpr int from = BandSplitter::kPairInput[p];
  for (int t = 0; t < kTrees; ++t)
    runTree(s.sections[size_t(p)], s.histories[size_t(p)], t, from < 0 ? input[t] : signal[from][t], signal[p][t], 1);
  if constexpr (p + 1 < kPairs) runSectionsOfOneFrame<p + 1>(s, input, signal);
}

// Section by section over the block, the four trees one after another within a section:
// a section's recursion waits on its own last output only, so the trees overlap. Inlined
// twice: for a full block, where the loops have a constant count, and for any count.
[[gnu::always_inline]] inline void runBank(BandSplitterBank::State& s, float* const inOut[kTrees], int32_t n) {
  __m128d input[kTrees][kMaxBlock], signal[kPairs][kTrees][kMaxBlock];
  for (int t = 0; t < kTrees; ++t)
    for (int32_t j = 0; j < n; ++j) input[t][j] = _mm_set1_pd(double(inOut[t][j]));
  if (n == 1) {
    runSectionsOfOneFrame<0>(s, input, signal);
  } else {
    for (int p = 0; p < kPairs; ++p) {
      const int from = BandSplitter::kPairInput[p];
      for (int t = 0; t < kTrees; ++t)
        runTree(s.sections[size_t(p)], s.histories[size_t(p)], t, from < 0 ? input[t] : signal[from][t], signal[p][t], n);
    }
  }

  // The gains' sum in 32 bits, band by band, then the output pole in 64: a lane per tree.
  __m128 gain[kBandCount];
  for (int b = 0; b < kBandCount; ++b) gain[b] = _mm_loadu_ps(s.gains[b]);
  BandSplitterBank::Pole& q = s.pole;
  const __m128d pb0[2] = {_mm_loadu_pd(q.b0), _mm_loadu_pd(q.b0 + 2)}, pb1[2] = {_mm_loadu_pd(q.b1), _mm_loadu_pd(q.b1 + 2)};
  const __m128d pb2[2] = {_mm_loadu_pd(q.b2), _mm_loadu_pd(q.b2 + 2)}, pa1[2] = {_mm_loadu_pd(q.a1), _mm_loadu_pd(q.a1 + 2)};
  const __m128d pa2[2] = {_mm_loadu_pd(q.a2), _mm_loadu_pd(q.a2 + 2)};
  __m128d x1[2] = {_mm_loadu_pd(q.x1), _mm_loadu_pd(q.x1 + 2)}, x2[2] = {_mm_loadu_pd(q.x2), _mm_loadu_pd(q.x2 + 2)};
  __m128d y1[2] = {_mm_loadu_pd(q.y1), _mm_loadu_pd(q.y1 + 2)}, y2[2] = {_mm_loadu_pd(q.y2), _mm_loadu_pd(q.y2 + 2)};
  for (int32_t j = 0; j < n; ++j) {
    __m128 lower[4], upper[4];
    for (int k = 0; k < 4; ++k) {
      const auto& band = signal[BandSplitter::kBandPair[k]];
      const __m128 t01 = joinTrees(band[0][j], band[1][j]);
      const __m128 t23 = joinTrees(band[2][j], band[3][j]);
      upper[k] = _mm_shuffle_ps(t01, t23, _MM_SHUFFLE(2, 0, 2, 0));
      lower[k] = _mm_shuffle_ps(t01, t23, _MM_SHUFFLE(3, 1, 3, 1));
    }
    __m128 sum = _mm_mul_ps(lower[0], gain[0]);
    for (int k = 1; k < 4; ++k) sum = _mm_add_ps(sum, _mm_mul_ps(lower[k], gain[k]));
    for (int k = 0; k < 4; ++k) sum = _mm_add_ps(sum, _mm_mul_ps(upper[k], gain[4 + k]));
    float out[kTrees];
    for (int h = 0; h < 2; ++h) {
      const __m128d x = _mm_cvtps_pd(h == 0 ? sum : _mm_movehl_ps(sum, sum));
      __m128d y = _mm_mul_pd(pb0[h], x);
      y = _mm_add_pd(y, _mm_mul_pd(pb1[h], x1[h]));
      y = _mm_add_pd(y, _mm_mul_pd(pb2[h], x2[h]));
      y = _mm_sub_pd(y, _mm_mul_pd(pa1[h], y1[h]));
      y = _mm_sub_pd(y, _mm_mul_pd(pa2[h], y2[h]));
      x2[h] = x1[h];
      x1[h] = x;
      y2[h] = y1[h];
      y1[h] = y;
      _mm_storel_pi(reinterpret_cast<__m64*>(out + 2 * h), _mm_cvtpd_ps(y));
    }
    for (int t = 0; t < kTrees; ++t) inOut[t][j] = out[t];
  }
  for (int h = 0; h < 2; ++h) {
    _mm_storeu_pd(q.x1 + 2 * h, x1[h]);
    _mm_storeu_pd(q.x2 + 2 * h, x2[h]);
    _mm_storeu_pd(q.y1 + 2 * h, y1[h]);
    _mm_storeu_pd(q.y2 + 2 * h, y2[h]);
  }
}

}  // namespace

void processBankSse2(BandSplitterBank::State& s, float* const inOut[kTrees], int32_t n) {
  if (n == kMaxBlock) {
    runBank(s, inOut, kMaxBlock);
  } else if (n == 1) {
    runBank(s, inOut, 1);
  } else {
    runBank(s, inOut, n);
  }
}

}  // namespace halverd
