/*
 * Turns samples into decibel levels, choosing a four-lane or two-lane kernel by processor and
 * block length, with a scalar loop for what the vectors leave.
 */
#include "halverd/crest_levels.h"

#include <emmintrin.h>

#include <cmath>

#include "tolvar/dsp/ieeemath.h"
#include "tolvar/dsp/ieeemath_sse2.h"
#include "vexel/core/cpu.h"

namespace ieee = tolvar::dsp::ieee;

namespace halverd {

void crestLevels(const float* input, float* level, int32_t frames) {
  if (frames >= 4 && vexel::cpu::simdLevel() == vexel::cpu::SimdLevel::Avx2) {
    crestLevelsAvx2(input, level, frames);
  } else {
    crestLevelsSse2(input, level, frames);
  }
}

void crestLevelsSse2(const float* input, float* level, int32_t frames) {
  const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
  int32_t i = 0;
  for (; i + 2 <= frames; i += 2) {
    // Loads exactly two floats and zeroes the upper lanes, which therefore always pass the finite
    // test below.
    const __m128 pair = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(input + i)));
    const __m128 sum = _mm_add_ps(_mm_and_ps(pair, magnitude), _mm_set1_ps(kSilenceFloor));
    // A finite sum times zero is zero, while infinity or NaN gives NaN and fails the ordered
    // compare.
    if (_mm_movemask_ps(_mm_cmpord_ps(sum, _mm_mul_ps(sum, _mm_setzero_ps()))) != 0xF) break;  // inf or NaN
    const __m128 ln = _mm_cvtpd_ps(ieee::logPositiveNormal2(_mm_cvtps_pd(sum)));
    _mm_storel_pi(reinterpret_cast<__m64*>(level + i), _mm_mul_ps(_mm_set1_ps(kLnToDb), ln));
  }
  // Takes an odd last sample, or everything from a rejected pair on.
  for (; i < frames; ++i) level[i] = crestLevel(input[i]);
}

}  // namespace halverd
