#pragma once
// ieee::log and ieee::exp on two lanes: each lane bit for bit the scalar result, for the
// inputs named at each form (the callers'; others take the scalar form).
#include <emmintrin.h>

#include "tolvar/dsp/ieeemath.h"

namespace tolvar::dsp::ieee {

// For positive normal finite doubles.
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

// True when exp of both lanes needs none of the scalar form's special cases.
inline bool expInRange2(__m128d x) {
  const __m128d inside = _mm_and_pd(_mm_cmple_pd(x, _mm_set1_pd(detail::kExpLargest)),
                                    _mm_cmpge_pd(x, _mm_set1_pd(detail::kExpSmallest)));
  return _mm_movemask_pd(inside) == 3;
}

// For lanes where expInRange2 holds: the scalar steps, the two powers of two built alike.
inline __m128d expInRange2Lanes(__m128d x) {
  const __m128d shift = _mm_set1_pd(6755399441055744.0);  // roundToInteger's
  const __m128d k = _mm_sub_pd(_mm_add_pd(_mm_mul_pd(x, _mm_set1_pd(detail::kLog2e)), shift), shift);
  const __m128d r = _mm_sub_pd(_mm_sub_pd(x, _mm_mul_pd(k, _mm_set1_pd(detail::kLn2Hi))),
                               _mm_mul_pd(k, _mm_set1_pd(detail::kLn2Lo)));
  __m128d p = _mm_set1_pd(1.0 / 87178291200.0);
  p = _mm_add_pd(_mm_set1_pd(1.0 / 6227020800.0), _mm_mul_pd(r, p));
  p = _mm_add_pd(_mm_set1_pd(1.0 / 479001600.0), _mm_mul_pd(r, p));
  p = _mm_add_pd(_mm_set1_pd(1.0 / 39916800.0), _mm_mul_pd(r, p));
  p = _mm_add_pd(_mm_set1_pd(1.0 / 3628800.0), _mm_mul_pd(r, p));
  p = _mm_add_pd(_mm_set1_pd(1.0 / 362880.0), _mm_mul_pd(r, p));
  p = _mm_add_pd(_mm_set1_pd(1.0 / 40320.0), _mm_mul_pd(r, p));
  p = _mm_add_pd(_mm_set1_pd(1.0 / 5040.0), _mm_mul_pd(r, p));
  p = _mm_add_pd(_mm_set1_pd(1.0 / 720.0), _mm_mul_pd(r, p));
  p = _mm_add_pd(_mm_set1_pd(1.0 / 120.0), _mm_mul_pd(r, p));
  p = _mm_add_pd(_mm_set1_pd(1.0 / 24.0), _mm_mul_pd(r, p));
  p = _mm_add_pd(_mm_set1_pd(1.0 / 6.0), _mm_mul_pd(r, p));
  p = _mm_add_pd(_mm_set1_pd(0.5), _mm_mul_pd(r, p));
  const __m128d e = _mm_add_pd(_mm_set1_pd(1.0), _mm_add_pd(r, _mm_mul_pd(_mm_mul_pd(r, r), p)));
  // whole / 2 truncates toward zero, as the conversion does; k halved is exact.
  const __m128i whole = _mm_cvttpd_epi32(k);
  const __m128i half = _mm_cvttpd_epi32(_mm_mul_pd(k, _mm_set1_pd(0.5)));
  auto power = [](__m128i n) {  // 2^n from the two low 32-bit lanes
    const __m128i biased = _mm_add_epi32(n, _mm_set1_epi32(1023));
    return _mm_castsi128_pd(_mm_slli_epi64(_mm_unpacklo_epi32(biased, _mm_setzero_si128()), 52));
  };
  return _mm_mul_pd(_mm_mul_pd(e, power(half)), power(_mm_sub_epi32(whole, half)));
}

// e^a and e^b, each the scalar's bits: side by side where both need no special case.
inline void expPair(double a, double b, double& ea, double& eb) {
  const __m128d x = _mm_setr_pd(a, b);
  if (!expInRange2(x)) {
    ea = exp(a);
    eb = exp(b);
    return;
  }
  double lanes[2];
  _mm_storeu_pd(lanes, expInRange2Lanes(x));
  ea = lanes[0];
  eb = lanes[1];
}

}  // namespace tolvar::dsp::ieee
