// The inverse DCT of jpegload_idct.cpp for two blocks at once, one in each 128-bit half of
// the AVX2 registers. Every operation works within a half (unpacks, packs, multiply-adds,
// shifts), so each block goes through exactly the SSE2 transform's steps.
#include "tinct/codecs/jpegload_idct_avx2.h"
#include "tinct/codecs/jpegload_idct_constants.h"
#include "tinct/codecs/jpegload_simd_avx2.h"

namespace tinct::codecs {

namespace {

using namespace idct;

// Turns DCT coefficients into 8-bit samples for two blocks per call. An entry point loads both
// blocks, transposes, runs a one-dimensional pass along the rows, transposes again and runs the
// same pass down the columns, so the result already lies in row order for storePair. Between
// interleaving and descale the sums are 32 bits wide and need two registers, kept together in this
// struct: lo for the 16-bit lanes 0 to 3 of each half, hi for lanes 4 to 7. The functions are
// compiled for AVX2 by attribute, so the caller must know beforehand that the processor has it.
struct Halves {
  __m256i lo, hi;
};

__attribute__((target("avx2"))) inline __m256i pair(int32_t first, int32_t second) {
  return jpegPairConstant256(first, second);
}
__attribute__((target("avx2"))) inline Halves madd(const Halves& p, __m256i constant) {
  return {_mm256_madd_epi16(p.lo, constant), _mm256_madd_epi16(p.hi, constant)};
}
__attribute__((target("avx2"))) inline Halves add(const Halves& a, const Halves& b) {
  return {_mm256_add_epi32(a.lo, b.lo), _mm256_add_epi32(a.hi, b.hi)};
}
__attribute__((target("avx2"))) inline Halves sub(const Halves& a, const Halves& b) {
  return {_mm256_sub_epi32(a.lo, b.lo), _mm256_sub_epi32(a.hi, b.hi)};
}
// Sets a and b side by side so that one multiply-add gives a * first + b * second per lane in 32
// bits. The pack in descale undoes the split into lo and hi.
__attribute__((target("avx2"))) inline Halves interleave(__m256i a, __m256i b) {
  return {_mm256_unpacklo_epi16(a, b), _mm256_unpackhi_epi16(a, b)};
}
// The rounding term goes in before the arithmetic shift. The pack saturates, so a sum out of range
// stops at -32768 or 32767 instead of wrapping to the other sign.
template <int shift>
__attribute__((target("avx2"))) inline __m256i descale(const Halves& x, __m256i round) {
  return _mm256_packs_epi32(_mm256_srai_epi32(_mm256_add_epi32(x.lo, round), shift),
                            _mm256_srai_epi32(_mm256_add_epi32(x.hi, round), shift));
}

// The four output pairs from the even part (t10 .. t13) and the odd part (o0 .. o3).
template <int shift>
__attribute__((target("avx2"))) inline void butterflies(const Halves* t, const Halves* o, __m256i* out,
                                                        __m256i round) {
  // Output n and its mirror 7 - n share one even and one odd term, added for the one and
  // subtracted for the other. The odd terms run backwards, o[3] with t[0], because both transforms
  // build them in that order.
  out[0] = descale<shift>(add(t[0], o[3]), round);
  out[7] = descale<shift>(sub(t[0], o[3]), round);
  out[1] = descale<shift>(add(t[1], o[2]), round);
  out[6] = descale<shift>(sub(t[1], o[2]), round);
  out[2] = descale<shift>(add(t[2], o[1]), round);
  out[5] = descale<shift>(sub(t[2], o[1]), round);
  out[3] = descale<shift>(add(t[3], o[0]), round);
  out[4] = descale<shift>(sub(t[3], o[0]), round);
}

template <int shift>
__attribute__((target("avx2"))) inline void transform8(const __m256i* in, __m256i* out, __m256i round) {
  const Halves e04 = interleave(in[0], in[4]), e26 = interleave(in[2], in[6]);
  // 8192 is 1.0 with 13 fractional bits, which gives inputs 0 and 4 the scale of the rotated terms
  // they are added to.
  const Halves even0 = madd(e04, pair(8192, 8192)), even1 = madd(e04, pair(8192, -8192));
  const Halves even2 = madd(e26, pair(k0_541196100, k0_541196100 - k1_847759065));
  const Halves even3 = madd(e26, pair(k0_541196100 + k0_765366865, k0_541196100));
  const Halves t[4] = {add(even0, even3), add(even1, even2), sub(even1, even2), sub(even0, even3)};
  const Halves p03 = interleave(in[7], in[1]), p12 = interleave(in[5], in[3]);
  // The product shared by the odd terms is folded into these factors, so no 16-bit inputs are
  // summed before multiplying. The factors still fit 16 bits: a = 9633 - 16069 = -6436, c = 9633 -
  // 3196 = 6437.
  constexpr int32_t a = k1_175875602 - k1_961570560, b = k1_175875602,
                    c = k1_175875602 - k0_390180644;
  const Halves z3 = add(madd(p03, pair(a, b)), madd(p12, pair(b, a)));
  const Halves z4 = add(madd(p03, pair(b, c)), madd(p12, pair(c, b)));
  const Halves o[4] = {add(madd(p03, pair(k0_298631336 - k0_899976223, -k0_899976223)), z3),
                       add(madd(p12, pair(k2_053119869 - k2_562915447, -k2_562915447)), z4),
                       add(madd(p12, pair(-k2_562915447, k3_072711026 - k2_562915447)), z3),
                       add(madd(p03, pair(-k0_899976223, k1_501321110 - k0_899976223)), z4)};
  butterflies<shift>(t, o, out, round);
}

// Equals transform8 bit for bit when inputs 4 to 7 are zero: their products are left out and the
// factors of each remaining input are summed in advance. Nothing is rounded before descale, so the
// merging cannot change a result.
template <int shift>
__attribute__((target("avx2"))) inline void transform4(const __m256i* in, __m256i* out, __m256i round) {
  const Halves e02 = interleave(in[0], in[2]);
  const Halves t[4] = {madd(e02, pair(8192, k0_541196100 + k0_765366865)),
                       madd(e02, pair(8192, k0_541196100)), madd(e02, pair(8192, -k0_541196100)),
                       madd(e02, pair(8192, -(k0_541196100 + k0_765366865)))};
  const Halves p31 = interleave(in[3], in[1]);
  constexpr int32_t a = k1_175875602 - k1_961570560, b = k1_175875602,
                    c = k1_175875602 - k0_390180644;
  const Halves o[4] = {madd(p31, pair(a, b - k0_899976223)), madd(p31, pair(b - k2_562915447, c)),
                       madd(p31, pair(a + k3_072711026 - k2_562915447, b)),
                       madd(p31, pair(b, c + k1_501321110 - k0_899976223))};
  butterflies<shift>(t, o, out, round);
}

__attribute__((target("avx2"))) inline void storePair(const __m256i* rows, uint8_t* a, uint8_t* b) {
  for (int i = 0; i < 8; i += 2) {
    // Clamps to 0 to 255 and puts rows i and i + 1 next to each other in each half, so one 16-byte
    // store writes two rows of a block.
    const __m256i packed = _mm256_packus_epi16(rows[i], rows[i + 1]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(a + 8 * i), _mm256_castsi256_si128(packed));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(b + 8 * i), _mm256_extracti128_si256(packed, 1));
  }
}

// Half of the row pass's divisor 2^11. Shifting out 11 of the 13 fractional bits leaves two bits
// of extra precision for the column pass.
__attribute__((target("avx2"))) inline __m256i rowRound() { return _mm256_set1_epi32(1 << 10); }
__attribute__((target("avx2"))) inline __m256i columnRound() {
  // The column pass drops 13 + 2 fractional bits and 3 more for the transform's division by 8. The
  // first term rounds, the second moves samples from around 0 to around 128. A lone DC of 80 is
  // 320 after the rows, then (320 * 8192 + this) >> 18 = 138, which is 80 / 8 + 128.
  return _mm256_set1_epi32((1 << 17) + (128 << 18));
}

}  // namespace

__attribute__((target("avx2"))) void jpegIdctPairAvx2(const int16_t* a, const int16_t* b, uint8_t* da,
                                                      uint8_t* db) {
  __m256i rows[8], work[8];
  for (int i = 0; i < 8; ++i) rows[i] = jpegLoadPair(a + 8 * i, b + 8 * i);
  jpegTranspose8x8Pair(rows);
  transform8<11>(rows, work, rowRound());
  jpegTranspose8x8Pair(work);
  transform8<18>(work, rows, columnRound());
  storePair(rows, da, db);
}

__attribute__((target("avx2"))) void jpegIdct4x4PairAvx2(const int16_t* a, const int16_t* b,
                                                         uint8_t* da, uint8_t* db) {
  __m256i rows[8], work[8];
  for (int i = 0; i < 4; ++i) rows[i] = jpegLoadPair(a + 8 * i, b + 8 * i);
  // The transpose takes all eight rows. Zeros here also make the row pass give 0 for rows 4 to 7
  // (1024 >> 11), which the second transform4 relies on.
  for (int i = 4; i < 8; ++i) rows[i] = _mm256_setzero_si256();
  jpegTranspose8x8Pair(rows);
  transform4<11>(rows, work, rowRound());
  jpegTranspose8x8Pair(work);
  transform4<18>(work, rows, columnRound());
  storePair(rows, da, db);
}

}  // namespace tinct::codecs
