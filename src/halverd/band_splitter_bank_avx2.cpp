// The bank's kernel with two trees to a register; the operations and their order are the
// SSE2 kernel's, so the bits are too.
#include <immintrin.h>

#include "halverd/band_splitter_bank.h"

namespace halverd {
namespace {

constexpr int kTrees = BandSplitterBank::kTrees;
constexpr int kMaxBlock = BandSplitterBank::kMaxBlock;
constexpr int kPairs = BandSplitter::kPairs;
constexpr int kHalves = kTrees / 2;  // registers per section: trees 0 and 1, 2 and 3

// One section over n samples, both registers in one loop: the two recursions wait on
// their own last outputs only, so they overlap (two loops one after the other barely do).
__attribute__((target("avx2"))) inline void runSection(const BandSplitterBank::Section& c, BandSplitterBank::History& h,
                                                       const __m256d (*x)[kMaxBlock], __m256d (*out)[kMaxBlock],
                                                       int32_t n) {
  // Half 0 holds lanes 0 to 3 (trees 0 and 1), half 1 lanes 4 to 7. The histories stay in locals
  // through the loop and go back to h once, after it.
  __m256d x1[kHalves], x2[kHalves], y1[kHalves], y2[kHalves];
  for (int half = 0; half < kHalves; ++half) {
    x1[half] = _mm256_loadu_pd(h.x1.v + 4 * half);
    x2[half] = _mm256_loadu_pd(h.x2.v + 4 * half);
    y1[half] = _mm256_loadu_pd(h.y1.v + 4 * half);
    y2[half] = _mm256_loadu_pd(h.y2.v + 4 * half);
  }
  for (int32_t j = 0; j < n; ++j) {
    for (int half = 0; half < kHalves; ++half) {
      const int at = 4 * half;
      // Separate multiplies and adds in this order fix the rounding; a fused or reordered sum
      // could change the last bit. The y1 term, the newest output, comes late, so the three before
      // it need not wait for the previous sample.
      __m256d y = _mm256_mul_pd(_mm256_loadu_pd(c.b1.v + at), x1[half]);
      y = _mm256_add_pd(y, _mm256_mul_pd(_mm256_loadu_pd(c.b2.v + at), x2[half]));
      y = _mm256_sub_pd(y, _mm256_mul_pd(_mm256_loadu_pd(c.a2.v + at), y2[half]));
      y = _mm256_sub_pd(y, _mm256_mul_pd(_mm256_loadu_pd(c.a1.v + at), y1[half]));
      y = _mm256_add_pd(y, _mm256_mul_pd(_mm256_loadu_pd(c.b0.v + at), x[half][j]));
      x2[half] = x1[half];
      x1[half] = x[half][j];
      y2[half] = y1[half];
      y1[half] = y;
      // The next section gets the output rounded to float and widened again, while y1 keeps the
      // unrounded double for this section's own recursion.
      out[half][j] = _mm256_cvtps_pd(_mm256_cvtpd_ps(y));
    }
  }
  for (int half = 0; half < kHalves; ++half) {
    _mm256_storeu_pd(h.x1.v + 4 * half, x1[half]);
    _mm256_storeu_pd(h.x2.v + 4 * half, x2[half]);
    _mm256_storeu_pd(h.y1.v + 4 * half, y1[half]);
    _mm256_storeu_pd(h.y2.v + 4 * half, y2[half]);
  }
}

// Sections from..kPairs - 1 for one frame, unrolled: a 1-frame call runs no section loop.
template <int p>
__attribute__((target("avx2"), always_inline)) inline void runSectionsOfOneFrame(BandSplitterBank::State& s,
                                                                                  const __m256d (*input)[kMaxBlock],
                                                                                  __m256d (*signal)[kHalves][kMaxBlock]) {
  // A negative entry means the pair filters the bank's input. Any other must be less than p, since
  // signal is unset until the pair it names has run.
  constexpr int from = BandSplitter::kPairInput[p];
  runSection(s.sections[size_t(p)], s.histories[size_t(p)], from < 0 ? input : signal[from], signal[p], 1);
  if constexpr (p + 1 < kPairs) runSectionsOfOneFrame<p + 1>(s, input, signal);
}

// The kernel, inlined twice: once for a full block, where the loops have a constant
// count, and once for any count.
__attribute__((target("avx2"), always_inline)) inline void runBank(BandSplitterBank::State& s,
                                                                   float* const inOut[kTrees], int32_t n) {
  // Sized for kMaxBlock frames, so a larger n would write past these arrays; entries from n on
  // stay unset.
  __m256d input[kHalves][kMaxBlock], signal[kPairs][kHalves][kMaxBlock];
  for (int32_t j = 0; j < n; ++j) {
    // Each tree's sample is doubled into its two lanes: s0 s1 s2 s3 become s0 s0 s1 s1 in half 0
    // and s2 s2 s3 s3 in half 1.
    const __m128 x = _mm_setr_ps(inOut[0][j], inOut[1][j], inOut[2][j], inOut[3][j]);
    input[0][j] = _mm256_cvtps_pd(_mm_unpacklo_ps(x, x));
    input[1][j] = _mm256_cvtps_pd(_mm_unpackhi_ps(x, x));
  }
  if (n == 1) {
    runSectionsOfOneFrame<0>(s, input, signal);
  } else {
    for (int p = 0; p < kPairs; ++p) {
      const int from = BandSplitter::kPairInput[p];
      runSection(s.sections[size_t(p)], s.histories[size_t(p)], from < 0 ? input : signal[from], signal[p], n);
    }
  }

  __m128 gain[kBandCount];
  for (int b = 0; b < kBandCount; ++b) gain[b] = _mm_loadu_ps(s.gains[b]);
  BandSplitterBank::Pole& q = s.pole;
  const __m256d pb0 = _mm256_loadu_pd(q.b0), pb1 = _mm256_loadu_pd(q.b1), pb2 = _mm256_loadu_pd(q.b2);
  const __m256d pa1 = _mm256_loadu_pd(q.a1), pa2 = _mm256_loadu_pd(q.a2);
  __m256d x1 = _mm256_loadu_pd(q.x1), x2 = _mm256_loadu_pd(q.x2);
  __m256d y1 = _mm256_loadu_pd(q.y1), y2 = _mm256_loadu_pd(q.y2);
  for (int32_t j = 0; j < n; ++j) {
    __m128 lower[4], upper[4];
    for (int k = 0; k < 4; ++k) {
      const auto& band = signal[BandSplitter::kBandPair[k]];
      const __m128 t01 = _mm256_cvtpd_ps(band[0][j]), t23 = _mm256_cvtpd_ps(band[1][j]);
      // t01 holds tree 0's two lanes, then tree 1's; t23 the same for trees 2 and 3. Elements 0
      // and 2 are the even lanes, the upper band, and 1 and 3 the odd lanes, the lower, so each
      // result has one lane per tree, as gain does.
      upper[k] = _mm_shuffle_ps(t01, t23, _MM_SHUFFLE(2, 0, 2, 0));
      lower[k] = _mm_shuffle_ps(t01, t23, _MM_SHUFFLE(3, 1, 3, 1));
    }
    // Pair k feeds bands k and 4 + k: pair 2 meets gain[2] here and gain[6] in the second loop.
    // Adding in band order, in float, is part of the exact result.
    __m128 sum = _mm_mul_ps(lower[0], gain[0]);
    for (int k = 1; k < 4; ++k) sum = _mm_add_ps(sum, _mm_mul_ps(lower[k], gain[k]));
    for (int k = 0; k < 4; ++k) sum = _mm_add_ps(sum, _mm_mul_ps(upper[k], gain[4 + k]));
    const __m256d x = _mm256_cvtps_pd(sum);
    __m256d y = _mm256_mul_pd(pb0, x);
    y = _mm256_add_pd(y, _mm256_mul_pd(pb1, x1));
    y = _mm256_add_pd(y, _mm256_mul_pd(pb2, x2));
    y = _mm256_sub_pd(y, _mm256_mul_pd(pa1, y1));
    y = _mm256_sub_pd(y, _mm256_mul_pd(pa2, y2));
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    float out[kTrees];
    _mm_storeu_ps(out, _mm256_cvtpd_ps(y));
    // Writing in place is possible because the whole block was copied to input before the first
    // store here.
    for (int t = 0; t < kTrees; ++t) inOut[t][j] = out[t];
  }
  _mm256_storeu_pd(q.x1, x1);
  _mm256_storeu_pd(q.x2, x2);
  _mm256_storeu_pd(q.y1, y1);
  _mm256_storeu_pd(q.y2, y2);
}

}  // namespace

__attribute__((target("avx2"))) void processBankAvx2(BandSplitterBank::State& s, float* const inOut[kTrees],
                                                     int32_t n) {
  // The literal counts reach the inlined body as constants, which fixes the loop lengths. With n =
  // 0 no sample is touched and the histories are stored back as loaded.
  if (n == kMaxBlock) {
    runBank(s, inOut, kMaxBlock);
  } else if (n == 1) {
    runBank(s, inOut, 1);
  } else {
    runBank(s, inOut, n);
  }
}

}  // namespace halverd
