#pragma once
// ieee::log on four lanes: logPositiveNormal2's operations, in the same order, on an AVX
// register, so each lane is bit for bit the scalar result for positive normal finite
// doubles. Include only where the caller is built for AVX2.
#include <immintrin.h>

#include "tolvar/dsp/ieeemath.h"

namespace tolvar::dsp::ieee {

__attribute__((target("avx2"))) inline __m256d logPositiveNormal4(__m256d x) {
  const __m256i bits = _mm256_castpd_si256(x);
  // The exponents: the high 32 bits of each lane, gathered into four integers.
  const __m256i shifted = _mm256_srli_epi64(bits, 52);
  const __m128i low = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(shifted, _mm256_setr_epi32(0, 2, 4, 6, 0, 0, 0, 0)));
  __m256d e = _mm256_cvtepi32_pd(_mm_sub_epi32(low, _mm_set1_epi32(1023)));
  __m256d m = _mm256_castsi256_pd(_mm256_or_si256(_mm256_and_si256(bits, _mm256_set1_epi64x(0x000FFFFFFFFFFFFFll)),
                                                  _mm256_set1_epi64x(0x3FF0000000000000ll)));
  const __m256d above = _mm256_cmp_pd(m, _mm256_castsi256_pd(_mm256_set1_epi64x(0x3FF6A09E667F3BCDll)), _CMP_GT_OQ);
  m = _mm256_blendv_pd(m, _mm256_mul_pd(m, _mm256_set1_pd(0.5)), above);
  e = _mm256_add_pd(e, _mm256_and_pd(above, _mm256_set1_pd(1.0)));
  const __m256d f = _mm256_sub_pd(m, _mm256_set1_pd(1.0));
  const __m256d s = _mm256_div_pd(f, _mm256_add_pd(_mm256_set1_pd(2.0), f));
  const __m256d z = _mm256_mul_pd(s, s);
  __m256d R = _mm256_set1_pd(2.0 / 21.0);
  R = _mm256_add_pd(_mm256_set1_pd(2.0 / 19.0), _mm256_mul_pd(z, R));
  R = _mm256_add_pd(_mm256_set1_pd(2.0 / 17.0), _mm256_mul_pd(z, R));
  R = _mm256_add_pd(_mm256_set1_pd(2.0 / 15.0), _mm256_mul_pd(z, R));
  R = _mm256_add_pd(_mm256_set1_pd(2.0 / 13.0), _mm256_mul_pd(z, R));
  R = _mm256_add_pd(_mm256_set1_pd(2.0 / 11.0), _mm256_mul_pd(z, R));
  R = _mm256_add_pd(_mm256_set1_pd(2.0 / 9.0), _mm256_mul_pd(z, R));
  R = _mm256_add_pd(_mm256_set1_pd(2.0 / 7.0), _mm256_mul_pd(z, R));
  R = _mm256_add_pd(_mm256_set1_pd(2.0 / 5.0), _mm256_mul_pd(z, R));
  R = _mm256_add_pd(_mm256_set1_pd(2.0 / 3.0), _mm256_mul_pd(z, R));
  R = _mm256_mul_pd(z, R);
  const __m256d hfsq = _mm256_mul_pd(_mm256_mul_pd(_mm256_set1_pd(0.5), f), f);
  // e ln2Hi - ((hfsq - (s (hfsq + R) + e ln2Lo)) - f)
  const __m256d inner =
      _mm256_add_pd(_mm256_mul_pd(s, _mm256_add_pd(hfsq, R)), _mm256_mul_pd(e, _mm256_set1_pd(detail::kLn2Lo)));
  return _mm256_sub_pd(_mm256_mul_pd(e, _mm256_set1_pd(detail::kLn2Hi)),
                       _mm256_sub_pd(_mm256_sub_pd(hfsq, inner), f));
}

}  // namespace tolvar::dsp::ieee
