// Accurate integer 8 x 8 inverse DCT (Loeffler-Ligtenberg-Moschytz, 13-bit constants) in
// SSE2: a row pass keeping two extra bits, then a column pass with the +128 level shift.
// Every product is a 16 x 16 -> 32-bit multiply-add, with the rotations' constants folded
// so that no sum is formed in 16 bits; the result equals the plain 32-bit transform for any
// block an 8-bit image can produce (the first pass's outputs saturate to 16 bits, which
// only wild coefficients reach, and 32-bit lanes wrap instead of overflowing).
#include "tinct/codecs/jpegload_idct_avx2.h"
#include "tinct/codecs/jpegload_idct_constants.h"
#include "tinct/codecs/jpegload_simd.h"
#include "tinct/codecs/jpegload_state.h"

namespace tinct::codecs {

namespace {

using namespace idct;

struct Halves {
  __m128i lo, hi;
};

inline Halves madd(const Halves& pair, __m128i constant) {
  return {_mm_madd_epi16(pair.lo, constant), _mm_madd_epi16(pair.hi, constant)};
}
inline Halves add(const Halves& a, const Halves& b) {
  return {_mm_add_epi32(a.lo, b.lo), _mm_add_epi32(a.hi, b.hi)};
}
inline Halves sub(const Halves& a, const Halves& b) {
  return {_mm_sub_epi32(a.lo, b.lo), _mm_sub_epi32(a.hi, b.hi)};
}
inline Halves interleave(__m128i a, __m128i b) {
  return {_mm_unpacklo_epi16(a, b), _mm_unpackhi_epi16(a, b)};
}

// (x + round) >> shift, packed back to 16 bits with saturation.
template <int shift>
inline __m128i descale(const Halves& x, __m128i round) {
  return _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(x.lo, round), shift),
                         _mm_srai_epi32(_mm_add_epi32(x.hi, round), shift));
}

// One 8-point transform of eight lanes at once; results scaled by 2^13, then descaled.
template <int shift>
inline void transform8(const __m128i* in, __m128i* out, __m128i round) {
  const Halves e04 = interleave(in[0], in[4]);
  const Halves e26 = interleave(in[2], in[6]);
  const Halves even0 = madd(e04, jpegPairConstant(8192, 8192));
  const Halves even1 = madd(e04, jpegPairConstant(8192, -8192));
  const Halves even2 = madd(e26, jpegPairConstant(k0_541196100, k0_541196100 - k1_847759065));
  const Halves even3 = madd(e26, jpegPairConstant(k0_541196100 + k0_765366865, k0_541196100));
  const Halves t10 = add(even0, even3), t13 = sub(even0, even3);
  const Halves t11 = add(even1, even2), t12 = sub(even1, even2);

  // Odd inputs: t0 = in7, t1 = in5, t2 = in3, t3 = in1.
  const Halves p03 = interleave(in[7], in[1]);
  const Halves p12 = interleave(in[5], in[3]);
  constexpr int32_t a = k1_175875602 - k1_961570560, b = k1_175875602,
                    c = k1_175875602 - k0_390180644;
  const Halves z3 = add(madd(p03, jpegPairConstant(a, b)), madd(p12, jpegPairConstant(b, a)));
  const Halves z4 = add(madd(p03, jpegPairConstant(b, c)), madd(p12, jpegPairConstant(c, b)));
  const Halves o0 =
      add(madd(p03, jpegPairConstant(k0_298631336 - k0_899976223, -k0_899976223)), z3);
  const Halves o3 =
      add(madd(p03, jpegPairConstant(-k0_899976223, k1_501321110 - k0_899976223)), z4);
  const Halves o1 =
      add(madd(p12, jpegPairConstant(k2_053119869 - k2_562915447, -k2_562915447)), z4);
  const Halves o2 =
      add(madd(p12, jpegPairConstant(-k2_562915447, k3_072711026 - k2_562915447)), z3);

  out[0] = descale<shift>(add(t10, o3), round);
  out[7] = descale<shift>(sub(t10, o3), round);
  out[1] = descale<shift>(add(t11, o2), round);
  out[6] = descale<shift>(sub(t11, o2), round);
  out[2] = descale<shift>(add(t12, o1), round);
  out[5] = descale<shift>(sub(t12, o1), round);
  out[3] = descale<shift>(add(t13, o0), round);
  out[4] = descale<shift>(sub(t13, o0), round);
}

// The same transform when inputs 4 to 7 are zero: the rotations fold further, so that every
// output takes one multiply-add of (in0, in2) or (in3, in1).
template <int shift>
inline void transform4(const __m128i* in, __m128i* out, __m128i round) {
  const Halves e02 = interleave(in[0], in[2]);
  const Halves t10 = madd(e02, jpegPairConstant(8192, k0_541196100 + k0_765366865));
  const Halves t13 = madd(e02, jpegPairConstant(8192, -(k0_541196100 + k0_765366865)));
  const Halves t11 = madd(e02, jpegPairConstant(8192, k0_541196100));
  const Halves t12 = madd(e02, jpegPairConstant(8192, -k0_541196100));
  const Halves p31 = interleave(in[3], in[1]);
  constexpr int32_t a = k1_175875602 - k1_961570560, b = k1_175875602,
                    c = k1_175875602 - k0_390180644;
  const Halves o0 = madd(p31, jpegPairConstant(a, b - k0_899976223));
  const Halves o3 = madd(p31, jpegPairConstant(b, c + k1_501321110 - k0_899976223));
  const Halves o1 = madd(p31, jpegPairConstant(b - k2_562915447, c));
  const Halves o2 = madd(p31, jpegPairConstant(a + k3_072711026 - k2_562915447, b));
  out[0] = descale<shift>(add(t10, o3), round);
  out[7] = descale<shift>(sub(t10, o3), round);
  out[1] = descale<shift>(add(t11, o2), round);
  out[6] = descale<shift>(sub(t11, o2), round);
  out[2] = descale<shift>(add(t12, o1), round);
  out[5] = descale<shift>(sub(t12, o1), round);
  out[3] = descale<shift>(add(t13, o0), round);
  out[4] = descale<shift>(sub(t13, o0), round);
}


inline __m128i rowRound() { return _mm_set1_epi32(1 << 10); }
// The column pass's rounding carries the +128 level shift.
inline __m128i columnRound() { return _mm_set1_epi32((1 << 17) + (128 << 18)); }

// The transforms work on eight signals at once, one per lane, so the row pass wants the
// coefficients transposed: vector u holds horizontal frequency u of every row. Its results
// (vector x holding column x of every row) are transposed back for the column pass, whose
// vector y is then output row y.
inline void storeRows(const __m128i* rows, uint8_t* destination) {
  for (int i = 0; i < 8; i += 2)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + 8 * i),
                     _mm_packus_epi16(rows[i], rows[i + 1]));
}

void idctFull(const int16_t* coefficients, uint8_t* destination) {
  __m128i rows[8], work[8];
  for (int i = 0; i < 8; ++i)
    rows[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coefficients + 8 * i));
  jpegTranspose8x8(rows);
  transform8<11>(rows, work, rowRound());
  jpegTranspose8x8(work);
  transform8<18>(work, rows, columnRound());
  storeRows(rows, destination);
}

}  // namespace

void jpegIdct(const int16_t* coefficients, uint8_t* destination, int32_t blockMaxZag) {
  if (blockMaxZag <= 1) {
    // Only the DC can be non-zero: one value, the full transform's result.
    const int32_t v = ((int32_t(coefficients[0]) + 4) >> 3) + 128;
    const __m128i fill = _mm_set1_epi8(char(uint8_t(v < 0 ? 0 : v > 255 ? 255 : v)));
    for (int i = 0; i < 64; i += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + i), fill);
    return;
  }
  // The first ten zig-zag positions lie in the top-left 4 x 4.
  if (blockMaxZag <= 10) {
    jpegIdct4x4(coefficients, destination);
    return;
  }
  idctFull(coefficients, destination);
}

void jpegIdctBlocks(const int16_t* coefficients, uint8_t* destination, const int32_t* blockMaxZag,
                    int32_t count, bool avx2) {
  int32_t b = 0;
  if (avx2) {
    // Two blocks per transform; a 4 x 4 block beside a full one takes the full transform,
    // whose bytes are the same.
    for (; b + 2 <= count; b += 2) {
      const int32_t z0 = blockMaxZag[b], z1 = blockMaxZag[b + 1];
      const int16_t* c = coefficients + 64 * b;
      uint8_t* d = destination + 64 * b;
      if (z0 <= 1 || z1 <= 1) {
        jpegIdct(c, d, z0);
        jpegIdct(c + 64, d + 64, z1);
      } else if (z0 <= 10 && z1 <= 10) {
        jpegIdct4x4PairAvx2(c, c + 64, d, d + 64);
      } else {
        jpegIdctPairAvx2(c, c + 64, d, d + 64);
      }
    }
  }
  for (; b < count; ++b) jpegIdct(coefficients + 64 * b, destination + 64 * b, blockMaxZag[b]);
}

void jpegIdct4x4(const int16_t* coefficients, uint8_t* destination) {
  // Columns 4 to 7 are zero for the row pass, and rows 4 to 7 stay zero for the column pass.
  __m128i rows[8], work[8];
  for (int i = 0; i < 4; ++i)
    rows[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coefficients + 8 * i));
  for (int i = 4; i < 8; ++i) rows[i] = _mm_setzero_si128();
  jpegTranspose8x8(rows);
  transform4<11>(rows, work, rowRound());
  jpegTranspose8x8(work);
  transform4<18>(work, rows, columnRound());
  storeRows(rows, destination);
}

}  // namespace tinct::codecs
