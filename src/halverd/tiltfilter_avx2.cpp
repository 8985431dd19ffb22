/*
 * Runs a one-pole low-pass over four channels at once, one channel per double lane, and rewrites
 * the float samples in place. Each sample mixes the low band and the remainder back in by that
 * frame's gains, shared by the four channels. The states are loaded before the loop and stored
 * after it, so consecutive blocks continue smoothly.
 */
#include "halverd/tiltfilter_avx2.h"

#include <immintrin.h>

namespace halverd {

// The target attribute enables AVX2 for this function alone, so the processor must have it.
__attribute__((target("avx2"))) void tiltFourAvx2(float* const channels[4], double* const lowPass[4],
                                                  const double* lowGain, const double* highGain, double a, double b,
                                                  int32_t frames) {
  const __m256d va = _mm256_set1_pd(a), vb = _mm256_set1_pd(b), tiny = _mm256_set1_pd(1e-10);
  __m256d lp = _mm256_setr_pd(*lowPass[0], *lowPass[1], *lowPass[2], *lowPass[3]);
  float* const c0 = channels[0];
  float* const c1 = channels[1];
  float* const c2 = channels[2];
  float* const c3 = channels[3];
  for (int32_t i = 0; i < frames; ++i) {
    const __m256d low = _mm256_broadcast_sd(lowGain + i), high = _mm256_broadcast_sd(highGain + i);
    const __m256d x = _mm256_cvtps_pd(_mm_setr_ps(c0[i], c1[i], c2[i], c3[i]));
    // The +1e-10 -1e-10 pair rounds a decaying state to zero instead of into denormals.
    lp = _mm256_add_pd(_mm256_mul_pd(vb, lp), _mm256_mul_pd(va, x));
    lp = _mm256_add_pd(lp, tiny);
    lp = _mm256_sub_pd(lp, tiny);
    // Gains are offsets from 1: with both at 0 the output is exactly x.
    const __m256d y =
        _mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(x, lp), high), _mm256_add_pd(_mm256_mul_pd(low, lp), x));
    const __m128 y32 = _mm256_cvtpd_ps(y);
    c0[i] = _mm_cvtss_f32(y32);
    c1[i] = _mm_cvtss_f32(_mm_shuffle_ps(y32, y32, 1));
    c2[i] = _mm_cvtss_f32(_mm_shuffle_ps(y32, y32, 2));
    c3[i] = _mm_cvtss_f32(_mm_shuffle_ps(y32, y32, 3));
  }
  // An overflowed state starts again from silence: +0 where |lp| is not below infinity.
  const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFF));
  // The ordered compare is also false for NaN, so a NaN state is cleared too.
  const __m256d finite = _mm256_cmp_pd(_mm256_and_pd(lp, magnitude), _mm256_set1_pd(__builtin_inf()), _CMP_LT_OQ);
  double state[4];
  _mm256_storeu_pd(state, _mm256_and_pd(lp, finite));
  for (int32_t c = 0; c < 4; ++c) *lowPass[c] = state[c];
}

}  // namespace halverd
