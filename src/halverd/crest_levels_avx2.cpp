// Four samples to a register while every sum is finite; the rest, and a quad with an
// infinity or NaN, go on in the two-lane kernel.
#include <immintrin.h>

#include "halverd/crest_levels.h"
#include "tolvar/dsp/ieeemath_avx2.h"

namespace ieee = tolvar::dsp::ieee;

namespace halverd {

__attribute__((target("avx2"))) void crestLevelsAvx2(const float* input, float* level, int32_t frames) {
  const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
  int32_t i = 0;
  for (; i + 4 <= frames; i += 4) {
    const __m128 sum = _mm_add_ps(_mm_and_ps(_mm_loadu_ps(input + i), magnitude), _mm_set1_ps(kSilenceFloor));
    if (_mm_movemask_ps(_mm_cmpord_ps(sum, _mm_mul_ps(sum, _mm_setzero_ps()))) != 0xF) break;  // inf or NaN
    const __m128 ln = _mm256_cvtpd_ps(ieee::logPositiveNormal4(_mm256_cvtps_pd(sum)));
    _mm_storeu_ps(level + i, _mm_mul_ps(_mm_set1_ps(kLnToDb), ln));
  }
  crestLevelsSse2(input + i, level + i, frames - i);
}

}  // namespace halverd
