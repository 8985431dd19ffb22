#pragma once
// ieee::log on two lanes: each lane bit for bit the scalar result, for positive normal
// finite doubles (the callers' inputs; others take the scalar form).
#include <emmintrin.h>

#include "tolvar/dsp/ieeemath.h"

namespace tolvar::dsp::ieee {

inline __m128d logPositiveNormal2(__m128d x) {
  const __m128i bits = _mm_castpd_si128(x);
  // The exponents, as two 32-bit integers in the low lanes, then as doubles.
  const __m128i shifted = _mm_srli_epi64(bits, 52);
  __m128d e = _mm_cvtepi32_pd(_mm_sub_epi32(_mm_shuffle_epi32(shifted, _MM_SHUFFLE(3, 1, 2, 0)), _mm_set1_epi32(1023)));
  __m128d m = _mm_castsi128_pd(_mm_or_si128(_mm_and_si128(bits, _mm_set1_epi64x(0x000FFFFFFFFFFFFFll)),
                                            _mm_set1_epi64x(0x3FF0000000000000ll)));
  // Above sqrt 2 (the same order as the scalar form's integer compare): halved, exactly.
  const __m128d above = _mm_cmpgt_pd(m, _mm_castsi128_pd(_mm_set1_epi64x(0x3FF6A09E667F3BCDll)));
  m = _mm_or_pd(_mm_and_pd(above, _mm_mul_pd(m, _mm_set1_pd(0.5))), _mm_andnot_pd(above, m));
  e = _mm_add_pd(e, _mm_and_pd(above, _mm_set1_pd(1.0)));
  const __m128d f = _mm_sub_pd(m, _mm_set1_pd(1.0));
  const __m128d s = _mm_div_pd(f, _mm_add_pd(_mm_set1_pd(2.0), f));
  const __m128d z = _mm_mul_pd(s, s);
  __m128d R = _mm_set1_pd(2.0 / 21.0);
  R = _mm_add_pd(_mm_set1_pd(2.0 / 19.0), _mm_mul_pd(z, R));
  R = _mm_add_pd(_mm_set1_pd(2.0 / 17.0), _mm_mul_pd(z, R));
  R = _mm_add_pd(_mm_set1_pd(2.0 / 15.0), _mm_mul_pd(z, R));
  R = _mm_add_pd(_mm_set1_pd(2.0 / 13.0), _mm_mul_pd(z, R));
  R = _mm_add_pd(_mm_set1_pd(2.0 / 11.0), _mm_mul_pd(z, R));
  R = _mm_add_pd(_mm_set1_pd(2.0 / 9.0), _mm_mul_pd(z, R));
  R = _mm_add_pd(_mm_set1_pd(2.0 / 7.0), _mm_mul_pd(z, R));
  R = _mm_add_pd(_mm_set1_pd(2.0 / 5.0), _mm_mul_pd(z, R));
  R = _mm_add_pd(_mm_set1_pd(2.0 / 3.0), _mm_mul_pd(z, R));
  R = _mm_mul_pd(z, R);
  const __m128d hfsq = _mm_mul_pd(_mm_mul_pd(_mm_set1_pd(0.5), f), f);
  // e ln2Hi - ((hfsq - (s (hfsq + R) + e ln2Lo)) - f)
  const __m128d inner = _mm_add_pd(_mm_mul_pd(s, _mm_add_pd(hfsq, R)), _mm_mul_pd(e, _mm_set1_pd(detail::kLn2Lo)));
  return _mm_sub_pd(_mm_mul_pd(e, _mm_set1_pd(detail::kLn2Hi)), _mm_sub_pd(_mm_sub_pd(hfsq, inner), f));
}

}  // namespace tolvar::dsp::ieee
