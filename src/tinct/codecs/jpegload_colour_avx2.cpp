// AVX2 colour output: sixteen pixels per step with the SSE2 path's arithmetic, lane for
// lane (every operation below works within 128-bit halves or on single lanes, so each pixel
// sees the same products, shifts and saturations).
#include <immintrin.h>

#include "tinct/codecs/jpegload_colour_avx2.h"

namespace tinct::codecs {

namespace {

__attribute__((target("avx2"))) inline __m256i pairConstant(int32_t first, int32_t second) {
  return _mm256_set1_epi32(int32_t(uint32_t(uint16_t(first)) | uint32_t(uint16_t(second)) << 16));
}

// Two rows of eight samples as sixteen 16-bit lanes.
__attribute__((target("avx2"))) inline __m256i load8x2(const uint8_t* first, const uint8_t* second) {
  const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(first));
  const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(second));
  return _mm256_cvtepu8_epi16(_mm_unpacklo_epi64(a, b));
}

__attribute__((target("avx2"))) inline __m256i productHigh(__m256i a, __m256i b, __m256i constants) {
  const __m256i lo = _mm256_srai_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), constants), 16);
  const __m256i hi = _mm256_srai_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), constants), 16);
  return _mm256_packs_epi32(lo, hi);
}

// Sixteen RGBA pixels (64 bytes) from 16-bit R, G and B lanes, clamped to 0 to 255.
__attribute__((target("avx2"))) inline void storeRgba16(uint8_t* out, __m256i r, __m256i g, __m256i b) {
  const __m256i r8 = _mm256_packus_epi16(r, r), g8 = _mm256_packus_epi16(g, g);
  const __m256i b8 = _mm256_packus_epi16(b, b), a8 = _mm256_set1_epi8(char(0xFF));
  const __m256i rg = _mm256_unpacklo_epi8(r8, g8), ba = _mm256_unpacklo_epi8(b8, a8);
  // Per half: pixels 0-3 and 4-7 of that half's eight.
  const __m256i lo = _mm256_unpacklo_epi16(rg, ba), hi = _mm256_unpackhi_epi16(rg, ba);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permute2x128_si256(lo, hi, 0x20));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32), _mm256_permute2x128_si256(lo, hi, 0x31));
}

// The fixed point of storeYCbCr8 in jpegload_output.cpp.
__attribute__((target("avx2"))) inline void storeYCbCr16(uint8_t* out, __m256i y, __m256i cb, __m256i cr) {
  const __m256i bias = _mm256_set1_epi16(128), two = _mm256_set1_epi16(2);
  const __m256i kcb = _mm256_sub_epi16(cb, bias), kcr = _mm256_sub_epi16(cr, bias);
  const __m256i r =
      _mm256_add_epi16(y, _mm256_add_epi16(kcr, productHigh(kcr, two, pairConstant(26345, 16384))));
  const __m256i b = _mm256_add_epi16(
      y, _mm256_add_epi16(_mm256_add_epi16(kcb, kcb), productHigh(kcb, two, pairConstant(-14942, 16384))));
  const __m256i lo = _mm256_madd_epi16(_mm256_unpacklo_epi16(kcr, kcb), pairConstant(18734, -22554));
  const __m256i hi = _mm256_madd_epi16(_mm256_unpackhi_epi16(kcr, kcb), pairConstant(18734, -22554));
  const __m256i half = _mm256_set1_epi32(32768);
  const __m256i gTerm = _mm256_packs_epi32(_mm256_srai_epi32(_mm256_add_epi32(lo, half), 16),
                                           _mm256_srai_epi32(_mm256_add_epi32(hi, half), 16));
  const __m256i g = _mm256_add_epi16(y, _mm256_sub_epi16(gTerm, kcr));
  storeRgba16(out, r, g, b);
}

__attribute__((target("avx2"))) inline void storeColour16(uint8_t* out, bool rgb, __m256i c0,
                                                          __m256i c1, __m256i c2) {
  if (rgb) {
    storeRgba16(out, c0, c1, c2);
  } else {
    storeYCbCr16(out, c0, c1, c2);
  }
}

}  // namespace

__attribute__((target("avx2"))) int32_t jpegConvertH1V1Avx2(const uint8_t* samples, uint8_t* out,
                                                            int32_t mcus, bool rgb) {
  int32_t m = 0;
  for (; m + 2 <= mcus; m += 2, out += 64) {
    const uint8_t* s = samples + 64 * 3 * m;
    storeColour16(out, rgb, load8x2(s, s + 192), load8x2(s + 64, s + 256), load8x2(s + 128, s + 320));
  }
  return m;
}

__attribute__((target("avx2"))) void jpegConvertExpandedAvx2(const uint8_t* samples, uint8_t* out,
                                                             int32_t mcus, bool rgb) {
  for (int32_t m = 0; m < mcus; ++m, out += 64) {
    const uint8_t* y = samples + 64 * 12 * m;
    storeColour16(out, rgb, load8x2(y, y + 64), load8x2(y + 256, y + 320), load8x2(y + 512, y + 576));
  }
}

}  // namespace tinct::codecs
