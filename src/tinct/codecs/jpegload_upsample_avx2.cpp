// The frequency-domain chroma upsampling of jpegload_upsample.cpp for the Cb and Cr blocks
// of an MCU at once, one in each 128-bit half: the same weights, roundings and sums.
#include "tinct/codecs/jpegload_idct_avx2.h"
#include "tinct/codecs/jpegload_simd_avx2.h"
#include "tinct/codecs/jpegload_upsample_avx2.h"
#include "tinct/codecs/jpegload_upsample_weights.h"

namespace tinct::codecs {

namespace {

// Unpacking and packing both work inside each 128-bit half, so the lanes come back in their
// original order and Cb never mixes with Cr.
__attribute__((target("avx2"))) inline __m256i oddTerm(const __m256i* x, int k) {
  const __m256i w13 = jpegPairConstant256(kJpegOddWeight[k][0], kJpegOddWeight[k][1]);
  const __m256i w57 = jpegPairConstant256(kJpegOddWeight[k][2], kJpegOddWeight[k][3]);
  // Half of 1 << 10, so the shift rounds to nearest: x1 = 100 alone with k = 0 gives (92800 + 512)
  // >> 10 = 91.
  const __m256i round = _mm256_set1_epi32(512);
  const __m256i lo = _mm256_add_epi32(
      _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(x[1], x[3]), w13),
                       _mm256_madd_epi16(_mm256_unpacklo_epi16(x[5], x[7]), w57)),
      round);
  const __m256i hi = _mm256_add_epi32(
      _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(x[1], x[3]), w13),
                       _mm256_madd_epi16(_mm256_unpackhi_epi16(x[5], x[7]), w57)),
      round);
  return _mm256_packs_epi32(_mm256_srai_epi32(lo, 10), _mm256_srai_epi32(hi, 10));
}

// out must not overlap x, because x[1] and x[3] are still read after out[1] and out[3] are
// written.
__attribute__((target("avx2"))) inline void patterns(const __m256i* x, __m256i* out) {
  out[0] = x[0];
  out[1] = oddTerm(x, 1);
  out[2] = x[4];
  out[3] = oddTerm(x, 3);
  out[4] = oddTerm(x, 0);
  out[5] = x[2];
  out[6] = oddTerm(x, 2);
  out[7] = x[6];
}

}  // namespace

__attribute__((target("avx2"))) void jpegUpsamplePairAvx2(const int16_t* cb, const int16_t* cr,
                                                          uint8_t* cbOut, uint8_t* crOut) {
  __m256i v[8];
  for (int32_t i = 0; i < 8; ++i) v[i] = jpegLoadPair(cb + 8 * i, cr + 8 * i);
  // Puts coefficient u of all eight rows into v[u], the layout patterns() reads.
  jpegTranspose8x8Pair(v);
  __m256i horizontal[8];
  patterns(v, horizontal);
  jpegTranspose8x8Pair(horizontal);
  __m256i vertical[8];
  patterns(horizontal, vertical);
  alignas(32) int16_t quadrants[2][4][32];
  // Keeps four coefficients per half; lanes 4-7 of each sum still hold unshifted G values and must
  // be cleared.
  const __m256i low = _mm256_set_epi64x(0, -1, 0, -1);
  for (int32_t k = 0; k < 4; ++k) {
    const __m256i sum = _mm256_add_epi16(vertical[k], vertical[4 + k]);
    const __m256i diff = _mm256_sub_epi16(vertical[k], vertical[4 + k]);
    // The shift stays within each half, bringing the horizontal G lanes under the F lanes.
    const __m256i sumHigh = _mm256_srli_si256(sum, 8), diffHigh = _mm256_srli_si256(diff, 8);
    // With P, Q, R, S = 10, 2, 3, 1, sum holds 12 and 4, diff 8 and 2, giving quadrants 16, 8, 10,
    // 6.
    const __m256i rows[4] = {_mm256_add_epi16(sum, sumHigh), _mm256_sub_epi16(sum, sumHigh),
                             _mm256_add_epi16(diff, diffHigh), _mm256_sub_epi16(diff, diffHigh)};
    for (int32_t q = 0; q < 4; ++q) {
      const __m256i row = _mm256_and_si256(rows[q], low);
      _mm_store_si128(reinterpret_cast<__m128i*>(&quadrants[0][q][8 * k]), _mm256_castsi256_si128(row));
      _mm_store_si128(reinterpret_cast<__m128i*>(&quadrants[1][q][8 * k]), _mm256_extracti128_si256(row, 1));
    }
  }
  // Each call pairs the same quadrant of Cb and Cr.
  for (int32_t q = 0; q < 4; ++q)
    jpegIdct4x4PairAvx2(quadrants[0][q], quadrants[1][q], cbOut + 64 * q, crOut + 64 * q);
}

}  // namespace tinct::codecs
