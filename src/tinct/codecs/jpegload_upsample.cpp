// Frequency-domain 2 x 2 chroma upsampling: each 8 x 8 chroma block becomes the low 4 x 4
// coefficients of the four blocks covering its 16 x 16 area.
#include <cstring>

#include "tinct/codecs/jpegload_idct_avx2.h"
#include "tinct/codecs/jpegload_simd.h"
#include "tinct/codecs/jpegload_state.h"
#include "tinct/codecs/jpegload_upsample_avx2.h"
#include "tinct/codecs/jpegload_upsample_weights.h"

namespace tinct::codecs {

namespace {

// D(Wk . odd) = (Wk . (x1, x3, x5, x7) + 512) >> 10 for eight signals, one per lane.
inline __m128i oddTerm(const __m128i* x, int k) {
  const __m128i w13 = jpegPairConstant(kJpegOddWeight[k][0], kJpegOddWeight[k][1]);
  const __m128i w57 = jpegPairConstant(kJpegOddWeight[k][2], kJpegOddWeight[k][3]);
  const __m128i round = _mm_set1_epi32(512);
  const __m128i lo = _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(x[1], x[3]), w13),
                                                 _mm_madd_epi16(_mm_unpacklo_epi16(x[5], x[7]), w57)),
                                   round);
  const __m128i hi = _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(x[1], x[3]), w13),
                                                 _mm_madd_epi16(_mm_unpackhi_epi16(x[5], x[7]), w57)),
                                   round);
  return _mm_packs_epi32(_mm_srai_epi32(lo, 10), _mm_srai_epi32(hi, 10));
}

// The two patterns of eight signals at once, x[u] holding coefficient u of every signal:
// F = (x0, D(W1 . odd), x4, D(W3 . odd)) is the first half's share of the doubled signal's
// low coefficients, G = (D(W0 . odd), x2, D(W2 . odd), x6) the part whose sign flips
// between the halves (first half F + G, second half F - G). Out: f[0..3], then g[0..3].
inline void patterns(const __m128i* x, __m128i* out) {
  out[0] = x[0];
  out[1] = oddTerm(x, 1);
  out[2] = x[4];
  out[3] = oddTerm(x, 3);
  out[4] = oddTerm(x, 0);
  out[5] = x[2];
  out[6] = oddTerm(x, 2);
  out[7] = x[6];
}

void upsampleBlock(const int16_t* block, int32_t blockMaxZag, uint8_t* destination, bool avx2) {
  if (blockMaxZag <= 1) {
    // A DC-only block doubles into four DC-only blocks of the same DC: one flat value.
    jpegIdct(block, destination, 1);
    for (int32_t quadrant = 1; quadrant < 4; ++quadrant)
      memcpy(destination + 64 * quadrant, destination, 64);
    return;
  }
  __m128i v[8];
  for (int32_t i = 0; i < 8; ++i)
    v[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 8 * i));
  // Horizontal patterns of the eight rows (a row per lane after the transpose).
  jpegTranspose8x8(v);
  __m128i horizontal[8];
  patterns(v, horizontal);
  // Vertical patterns of the eight results: lanes 0-3 come from F, 4-7 from G horizontally,
  // so f holds (P | R) and g holds (Q | S), element i of row k in lane i.
  jpegTranspose8x8(horizontal);
  __m128i vertical[8];
  patterns(horizontal, vertical);
  alignas(16) int16_t quadrants[4][32];
  for (int32_t k = 0; k < 4; ++k) {
    const __m128i sum = _mm_add_epi16(vertical[k], vertical[4 + k]);   // P+Q | R+S
    const __m128i diff = _mm_sub_epi16(vertical[k], vertical[4 + k]);  // P-Q | R-S
    const __m128i sumHigh = _mm_srli_si128(sum, 8), diffHigh = _mm_srli_si128(diff, 8);
    // Top-left P+Q+R+S, top-right P+Q-R-S, bottom-left P-Q+R-S, bottom-right P-Q-R+S.
    const __m128i rows[4] = {_mm_add_epi16(sum, sumHigh), _mm_sub_epi16(sum, sumHigh),
                             _mm_add_epi16(diff, diffHigh), _mm_sub_epi16(diff, diffHigh)};
    for (int32_t q = 0; q < 4; ++q)
      _mm_store_si128(reinterpret_cast<__m128i*>(&quadrants[q][8 * k]), _mm_move_epi64(rows[q]));
  }
  if (avx2) {
    jpegIdct4x4PairAvx2(quadrants[0], quadrants[1], destination, destination + 64);
    jpegIdct4x4PairAvx2(quadrants[2], quadrants[3], destination + 128, destination + 192);
    return;
  }
  for (int32_t q = 0; q < 4; ++q) jpegIdct4x4(quadrants[q], destination + 64 * q);
}

}  // namespace

void JpegDecodeState::idctExpandedMcu(int32_t mcu) {
  uint8_t* out = sampleBuffer + size_t(mcu) * 64 * 12;
  jpegIdctBlocks(mcuCoefficients, out, blockMaxZag, 4, avx2);
  if (avx2 && blockMaxZag[4] > 1 && blockMaxZag[5] > 1) {
    jpegUpsamplePairAvx2(mcuCoefficients + 64 * 4, mcuCoefficients + 64 * 5, out + 64 * 4, out + 64 * 8);
    return;
  }
  upsampleBlock(mcuCoefficients + 64 * 4, blockMaxZag[4], out + 64 * 4, avx2);
  upsampleBlock(mcuCoefficients + 64 * 5, blockMaxZag[5], out + 64 * 8, avx2);
}

}  // namespace tinct::codecs
