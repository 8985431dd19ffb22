/*
 * Advances four independent recursions in double precision, one per vector lane, and writes each
 * lane's result as float to its own buffer. The caller supplies the summed input terms and both
 * past outputs, and gets the past outputs back updated for the next block.
 */
#include "halverd/bessel_ramps_avx2.h"

#include <immintrin.h>

namespace halverd {

__attribute__((target("avx2"))) void rampStepsAvx2(const double input[4], const double a1[4], const double a2[4],
                                                   double y1[4], double y2[4], float* const out[4], int32_t from,
                                                   int32_t frames) {
  const __m256d in = _mm256_loadu_pd(input), b = _mm256_loadu_pd(a1), c = _mm256_loadu_pd(a2);
  __m256d last = _mm256_loadu_pd(y1), before = _mm256_loadu_pd(y2);
  float* const o0 = out[0];
  float* const o1 = out[1];
  float* const o2 = out[2];
  float* const o3 = out[3];
  for (int32_t i = from; i < frames; ++i) {
    // Subtracting the a1 product first, without fusing, keeps the rounding of the two-lane form.
    const __m256d y = _mm256_sub_pd(_mm256_sub_pd(in, _mm256_mul_pd(b, last)), _mm256_mul_pd(c, before));
    before = last;
    last = y;
    const __m128 y32 = _mm256_cvtpd_ps(y);
    o0[i] = _mm_cvtss_f32(y32);
    o1[i] = _mm_cvtss_f32(_mm_shuffle_ps(y32, y32, 1));
    o2[i] = _mm_cvtss_f32(_mm_shuffle_ps(y32, y32, 2));
    o3[i] = _mm_cvtss_f32(_mm_shuffle_ps(y32, y32, 3));
  }
  // The unrounded doubles are kept; with from >= frames they go back unchanged.
  _mm256_storeu_pd(y1, last);
  _mm256_storeu_pd(y2, before);
}

}  // namespace halverd
