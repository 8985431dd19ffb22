#pragma once
// The transcendental functions of the lighting passes, built from IEEE operations only, so
// that a pixel has the same bytes with every C runtime and on every thread.
#include <immintrin.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace vexel::gui::pbr {

inline uint32_t floatBits(float v) {
  uint32_t b;
  std::memcpy(&b, &v, 4);
  return b;
}

inline float bitsFloat(uint32_t b) {
  float v;
  std::memcpy(&v, &b, 4);
  return v;
}

// 2^n for n in -126 .. 127.
inline float powerOfTwo(int32_t n) { return bitsFloat(uint32_t(n + 127) << 23); }

// e^x for x in [-88.37626, 88.37626]; results below the smallest normal float are 0.
inline float expLimited(float x) {
  constexpr float kLog2e = 1.44269504f, kLn2Hi = 0.693145752f, kLn2Lo = 1.42860677e-6f;
  const float n = std::floor(x * kLog2e + 0.5f);
  const float r = (x - n * kLn2Hi) - n * kLn2Lo;
  const float p =
      1.0f + r * (1.0f + r * (0.5f + r * (1.0f / 6 + r * (1.0f / 24 + r * (1.0f / 120 + r * (1.0f / 720))))));
  const int32_t whole = int32_t(n);
  if (whole < -126) return 0.0f;
  const int32_t half = whole / 2;
  const float result = p * powerOfTwo(half) * powerOfTwo(whole - half);
  return result < FLT_MIN ? 0.0f : result;
}

// expLimited on four lanes, each bit for bit the scalar result.
inline __m128 expLimited4(__m128 x) {
  const __m128 y = _mm_add_ps(_mm_mul_ps(x, _mm_set1_ps(1.44269504f)), _mm_set1_ps(0.5f));
  // floor for |y| < 2^31: truncate, then step down where truncation went up.
  const __m128 truncated = _mm_cvtepi32_ps(_mm_cvttps_epi32(y));
  const __m128 n = _mm_sub_ps(truncated, _mm_and_ps(_mm_cmpgt_ps(truncated, y), _mm_set1_ps(1.0f)));
  const __m128 r = _mm_sub_ps(_mm_sub_ps(x, _mm_mul_ps(n, _mm_set1_ps(0.693145752f))),
                              _mm_mul_ps(n, _mm_set1_ps(1.42860677e-6f)));
  __m128 p = _mm_add_ps(_mm_set1_ps(1.0f / 120), _mm_mul_ps(r, _mm_set1_ps(1.0f / 720)));
  p = _mm_add_ps(_mm_set1_ps(1.0f / 24), _mm_mul_ps(r, p));
  p = _mm_add_ps(_mm_set1_ps(1.0f / 6), _mm_mul_ps(r, p));
  p = _mm_add_ps(_mm_set1_ps(0.5f), _mm_mul_ps(r, p));
  p = _mm_add_ps(_mm_set1_ps(1.0f), _mm_mul_ps(r, p));
  p = _mm_add_ps(_mm_set1_ps(1.0f), _mm_mul_ps(r, p));
  const __m128i whole = _mm_cvttps_epi32(n);
  // whole / 2 rounded toward zero, as the integer division of the scalar form.
  const __m128i half = _mm_srai_epi32(_mm_add_epi32(whole, _mm_srli_epi32(whole, 31)), 1);
  const __m128i bias = _mm_set1_epi32(127);
  const __m128 scaleA = _mm_castsi128_ps(_mm_slli_epi32(_mm_add_epi32(half, bias), 23));
  const __m128 scaleB = _mm_castsi128_ps(_mm_slli_epi32(_mm_add_epi32(_mm_sub_epi32(whole, half), bias), 23));
  const __m128 result = _mm_mul_ps(_mm_mul_ps(p, scaleA), scaleB);
  const __m128 tooSmall = _mm_or_ps(_mm_castsi128_ps(_mm_cmplt_epi32(whole, _mm_set1_epi32(-126))),
                                    _mm_cmplt_ps(result, _mm_set1_ps(FLT_MIN)));
  return _mm_andnot_ps(tooSmall, result);
}

// expLimited on eight lanes (AVX2 callers only), each bit for bit the scalar result.
__attribute__((target("avx2"))) inline __m256 expLimited8(__m256 x) {
  const __m256 y = _mm256_add_ps(_mm256_mul_ps(x, _mm256_set1_ps(1.44269504f)), _mm256_set1_ps(0.5f));
  const __m256 truncated = _mm256_cvtepi32_ps(_mm256_cvttps_epi32(y));
  const __m256 n =
      _mm256_sub_ps(truncated, _mm256_and_ps(_mm256_cmp_ps(truncated, y, _CMP_GT_OQ), _mm256_set1_ps(1.0f)));
  const __m256 r = _mm256_sub_ps(_mm256_sub_ps(x, _mm256_mul_ps(n, _mm256_set1_ps(0.693145752f))),
                                 _mm256_mul_ps(n, _mm256_set1_ps(1.42860677e-6f)));
  __m256 p = _mm256_add_ps(_mm256_set1_ps(1.0f / 120), _mm256_mul_ps(r, _mm256_set1_ps(1.0f / 720)));
  p = _mm256_add_ps(_mm256_set1_ps(1.0f / 24), _mm256_mul_ps(r, p));
  p = _mm256_add_ps(_mm256_set1_ps(1.0f / 6), _mm256_mul_ps(r, p));
  p = _mm256_add_ps(_mm256_set1_ps(0.5f), _mm256_mul_ps(r, p));
  p = _mm256_add_ps(_mm256_set1_ps(1.0f), _mm256_mul_ps(r, p));
  p = _mm256_add_ps(_mm256_set1_ps(1.0f), _mm256_mul_ps(r, p));
  const __m256i whole = _mm256_cvttps_epi32(n);
  const __m256i half = _mm256_srai_epi32(_mm256_add_epi32(whole, _mm256_srli_epi32(whole, 31)), 1);
  const __m256i bias = _mm256_set1_epi32(127);
  const __m256 scaleA = _mm256_castsi256_ps(_mm256_slli_epi32(_mm256_add_epi32(half, bias), 23));
  const __m256 scaleB =
      _mm256_castsi256_ps(_mm256_slli_epi32(_mm256_add_epi32(_mm256_sub_epi32(whole, half), bias), 23));
  const __m256 result = _mm256_mul_ps(_mm256_mul_ps(p, scaleA), scaleB);
  const __m256 tooSmall = _mm256_or_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(_mm256_set1_epi32(-126), whole)),
                                       _mm256_cmp_ps(result, _mm256_set1_ps(FLT_MIN), _CMP_LT_OQ));
  return _mm256_andnot_ps(tooSmall, result);
}

// Natural logarithm of a positive normal float.
inline float logPositive(float x) {
  constexpr float kLn2 = 0.693147181f, kSqrt2 = 1.41421356f;
  const uint32_t bits = floatBits(x);
  int32_t exponent = int32_t(bits >> 23) - 127;
  float m = bitsFloat((bits & 0x7fffff) | 0x3f800000);  // 1 <= m < 2
  if (m > kSqrt2) {
    m *= 0.5f;
    exponent += 1;
  }
  const float f = m - 1.0f;
  const float s = f / (2.0f + f);
  const float s2 = s * s;
  const float series = s * (2.0f + s2 * (2.0f / 3 + s2 * (2.0f / 5 + s2 * (2.0f / 7 + s2 * (2.0f / 9)))));
  return float(exponent) * kLn2 + series;
}

// logPositive on four lanes, each bit for bit the scalar result.
inline __m128 logPositive4(__m128 x) {
  const __m128i bits = _mm_castps_si128(x);
  __m128i exponent = _mm_sub_epi32(_mm_srli_epi32(bits, 23), _mm_set1_epi32(127));
  __m128 m = _mm_castsi128_ps(_mm_or_si128(_mm_and_si128(bits, _mm_set1_epi32(0x7fffff)), _mm_set1_epi32(0x3f800000)));
  const __m128 above = _mm_cmpgt_ps(m, _mm_set1_ps(1.41421356f));
  m = _mm_or_ps(_mm_and_ps(above, _mm_mul_ps(m, _mm_set1_ps(0.5f))), _mm_andnot_ps(above, m));
  exponent = _mm_sub_epi32(exponent, _mm_castps_si128(above));  // the mask is -1 where m was halved
  const __m128 f = _mm_sub_ps(m, _mm_set1_ps(1.0f));
  const __m128 s = _mm_div_ps(f, _mm_add_ps(_mm_set1_ps(2.0f), f));
  const __m128 s2 = _mm_mul_ps(s, s);
  __m128 series = _mm_add_ps(_mm_set1_ps(2.0f / 7), _mm_mul_ps(s2, _mm_set1_ps(2.0f / 9)));
  series = _mm_add_ps(_mm_set1_ps(2.0f / 5), _mm_mul_ps(s2, series));
  series = _mm_add_ps(_mm_set1_ps(2.0f / 3), _mm_mul_ps(s2, series));
  series = _mm_mul_ps(s, _mm_add_ps(_mm_set1_ps(2.0f), _mm_mul_ps(s2, series)));
  return _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(exponent), _mm_set1_ps(0.693147181f)), series);
}

// logPositive on eight lanes (AVX2 callers only), each bit for bit the scalar result.
__attribute__((target("avx2"))) inline __m256 logPositive8(__m256 x) {
  const __m256i bits = _mm256_castps_si256(x);
  __m256i exponent = _mm256_sub_epi32(_mm256_srli_epi32(bits, 23), _mm256_set1_epi32(127));
  __m256 m = _mm256_castsi256_ps(
      _mm256_or_si256(_mm256_and_si256(bits, _mm256_set1_epi32(0x7fffff)), _mm256_set1_epi32(0x3f800000)));
  const __m256 above = _mm256_cmp_ps(m, _mm256_set1_ps(1.41421356f), _CMP_GT_OQ);
  m = _mm256_blendv_ps(m, _mm256_mul_ps(m, _mm256_set1_ps(0.5f)), above);
  exponent = _mm256_sub_epi32(exponent, _mm256_castps_si256(above));
  const __m256 f = _mm256_sub_ps(m, _mm256_set1_ps(1.0f));
  const __m256 s = _mm256_div_ps(f, _mm256_add_ps(_mm256_set1_ps(2.0f), f));
  const __m256 s2 = _mm256_mul_ps(s, s);
  __m256 series = _mm256_add_ps(_mm256_set1_ps(2.0f / 7), _mm256_mul_ps(s2, _mm256_set1_ps(2.0f / 9)));
  series = _mm256_add_ps(_mm256_set1_ps(2.0f / 5), _mm256_mul_ps(s2, series));
  series = _mm256_add_ps(_mm256_set1_ps(2.0f / 3), _mm256_mul_ps(s2, series));
  series = _mm256_mul_ps(s, _mm256_add_ps(_mm256_set1_ps(2.0f), _mm256_mul_ps(s2, series)));
  return _mm256_add_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(exponent), _mm256_set1_ps(0.693147181f)), series);
}

// Piecewise-linear base-2 logarithm from the float's bits: 2^p (1 + f) gives p + f.
inline float log2Linear(float x) {
  const uint32_t bits = floatBits(x);
  return float(int32_t(bits >> 23) - 127) + float(bits & 0x7fffff) * (1.0f / 8388608.0f);
}

// log2Linear on four lanes, each bit for bit the scalar result.
inline __m128 log2Linear4(__m128 x) {
  const __m128i bits = _mm_castps_si128(x);
  const __m128 exponent = _mm_cvtepi32_ps(_mm_sub_epi32(_mm_srli_epi32(bits, 23), _mm_set1_epi32(127)));
  const __m128 fraction = _mm_cvtepi32_ps(_mm_and_si128(bits, _mm_set1_epi32(0x7fffff)));
  return _mm_add_ps(exponent, _mm_mul_ps(fraction, _mm_set1_ps(1.0f / 8388608.0f)));
}

// log2Linear on eight lanes (AVX2 callers only), each bit for bit the scalar result.
__attribute__((target("avx2"))) inline __m256 log2Linear8(__m256 x) {
  const __m256i bits = _mm256_castps_si256(x);
  const __m256 exponent = _mm256_cvtepi32_ps(_mm256_sub_epi32(_mm256_srli_epi32(bits, 23), _mm256_set1_epi32(127)));
  const __m256 fraction = _mm256_cvtepi32_ps(_mm256_and_si256(bits, _mm256_set1_epi32(0x7fffff)));
  return _mm256_add_ps(exponent, _mm256_mul_ps(fraction, _mm256_set1_ps(1.0f / 8388608.0f)));
}

// Skybox level to sample: the raw roughness byte picks levels 0 to 6, curvature blurs further.
inline float skyboxBlurLevel(uint8_t roughness, float texels, float curvature) {
  constexpr float kCurvatureBlur = 0.00001f;
  return float(roughness) * (6.0f / 255.0f) + 0.5f * log2Linear(1.0f + texels * curvature * kCurvatureBlur);
}

// skyboxBlurLevel on four lanes, each bit for bit the scalar result.
inline __m128 skyboxBlurLevel4(__m128 roughness, float texels, __m128 curvature) {
  constexpr float kCurvatureBlur = 0.00001f;
  const __m128 spread = _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(texels), curvature), _mm_set1_ps(kCurvatureBlur));
  return _mm_add_ps(_mm_mul_ps(roughness, _mm_set1_ps(6.0f / 255.0f)),
                    _mm_mul_ps(_mm_set1_ps(0.5f), log2Linear4(_mm_add_ps(_mm_set1_ps(1.0f), spread))));
}

// skyboxBlurLevel on eight lanes (AVX2 callers only), each bit for bit the scalar result.
__attribute__((target("avx2"))) inline __m256 skyboxBlurLevel8(__m256 roughness, float texels, __m256 curvature) {
  constexpr float kCurvatureBlur = 0.00001f;
  const __m256 spread =
      _mm256_mul_ps(_mm256_mul_ps(_mm256_set1_ps(texels), curvature), _mm256_set1_ps(kCurvatureBlur));
  return _mm256_add_ps(_mm256_mul_ps(roughness, _mm256_set1_ps(6.0f / 255.0f)),
                       _mm256_mul_ps(_mm256_set1_ps(0.5f), log2Linear8(_mm256_add_ps(_mm256_set1_ps(1.0f), spread))));
}

inline float reciprocalLength(float x, float y, float z) { return 1.0f / std::sqrt(x * x + y * y + z * z); }

}  // namespace vexel::gui::pbr
