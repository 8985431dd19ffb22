#pragma once
// Four floats processed as one, the four channels of a pixel: every operation is the
// IEEE operation of each lane, so results equal the channel-by-channel arithmetic.
#include <emmintrin.h>

#include <cmath>
#include <cstdint>

#include "vexel/graphics/image.h"

namespace vexel::gui::pbr {

struct F4 {
  __m128 v;

  F4() = default;
  F4(__m128 lanes) : v(lanes) {}
  explicit F4(float x) : v(_mm_set1_ps(x)) {}

  static F4 splat(float x) { return {_mm_set1_ps(x)}; }
  static F4 zero() { return {_mm_setzero_ps()}; }
  static F4 load(const graphics::RGBAf& p) { return {_mm_loadu_ps(&p.r)}; }
  static F4 fromRGBA8(graphics::RGBA8 p) {
    int32_t word;
    static_assert(sizeof(word) == sizeof(p));
    __builtin_memcpy(&word, &p, 4);
    const __m128i bytes = _mm_cvtsi32_si128(word);
    const __m128i zero = _mm_setzero_si128();
    return {_mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero))};
  }
  void store(graphics::RGBAf& p) const { _mm_storeu_ps(&p.r, v); }
  graphics::RGBAf rgbaf() const {
    graphics::RGBAf p;
    store(p);
    return p;
  }

  friend F4 operator+(F4 a, F4 b) { return {_mm_add_ps(a.v, b.v)}; }
  friend F4 operator-(F4 a, F4 b) { return {_mm_sub_ps(a.v, b.v)}; }
  friend F4 operator*(F4 a, F4 b) { return {_mm_mul_ps(a.v, b.v)}; }
  friend F4 operator/(F4 a, F4 b) { return {_mm_div_ps(a.v, b.v)}; }
  F4 operator-() const { return {_mm_xor_ps(v, _mm_set1_ps(-0.0f))}; }
  F4& operator+=(F4 b) { return *this = *this + b; }
};

// Four 16-bit samples from p as floats.
inline F4 fourL16(const graphics::L16* p) {
  const __m128i words = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
  return {_mm_cvtepi32_ps(_mm_unpacklo_epi16(words, _mm_setzero_si128()))};
}

inline float squareRoot(float x) { return std::sqrt(x); }
inline F4 squareRoot(F4 x) { return {_mm_sqrt_ps(x.v)}; }
// std::max(a, b) lane by lane: b where a < b, else a.
inline float maxOf(float a, float b) { return a < b ? b : a; }
inline F4 maxOf(F4 a, F4 b) { return {_mm_max_ps(b.v, a.v)}; }
// x, x + 1, x + 2, x + 3.
inline F4 fourColumns(int32_t x) { return {_mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(x), _mm_set_epi32(3, 2, 1, 0)))}; }

// out.rgb += delta.rgb; the fourth channel keeps its bits (adding a zero could flip a sign).
inline void addRGB(graphics::RGBAf& out, F4 delta) {
  const __m128 old = _mm_loadu_ps(&out.r);
  const __m128 rgb = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
  _mm_storeu_ps(&out.r, _mm_or_ps(_mm_and_ps(rgb, _mm_add_ps(old, delta.v)), _mm_andnot_ps(rgb, old)));
}

inline F4 clampF4(F4 x, float lo, float hi) { return {_mm_min_ps(_mm_max_ps(x.v, _mm_set1_ps(lo)), _mm_set1_ps(hi))}; }

}  // namespace vexel::gui::pbr
