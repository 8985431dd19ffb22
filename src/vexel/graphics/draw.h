#pragma once
// Anti-aliased fills with which widgets paint their raw layer and PBR maps without the
// vector canvas. Everything clips to the target and never allocates.
//
// Rectangles: pixel (x, y) covers [x, x + 1) x [y, y + 1). Circular shapes: pixel (x, y)
// is evaluated at the point (x, y). Coverage c in 0..1 becomes a byte trunc(c * 255 + 0.5)
// for RGBA8 targets and a word trunc(c * 65535 + 0.5) for L16 targets, saturated.
#include <emmintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "vexel/core/convert.h"
#include "vexel/graphics/image.h"

namespace vexel::graphics {

// All four channels, alpha included: floor((c * f + d * (255 - f)) / 255), f in 0..255.
// Inline, in the 16-bit lanes of one register: every caller blends per pixel.
inline RGBA8 blendCoverage(RGBA8 pixel, RGBA8 colour, uint32_t coverageByte) {
  uint32_t d, c;
  std::memcpy(&d, &pixel, sizeof d);
  std::memcpy(&c, &colour, sizeof c);
  const __m128i zero = _mm_setzero_si128();
  const __m128i d16 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(d)), zero);
  const __m128i c16 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(c)), zero);
  // The sum is at most 255 * 255, so the 16-bit products and sum are exact.
  const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(c16, _mm_set1_epi16(int16_t(coverageByte))),
                                    _mm_mullo_epi16(d16, _mm_set1_epi16(int16_t(255 - coverageByte))));
  // (s * 32897) >> 23 is floor(s / 255) for every such sum: the high word, then 7 more.
  const __m128i q = _mm_srli_epi16(_mm_mulhi_epu16(sum, _mm_set1_epi16(int16_t(32897))), 7);
  const uint32_t out = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(q, zero)));
  RGBA8 result;
  std::memcpy(&result, &out, sizeof result);
  return result;
}
// floor((v * f + d * (65535 - f)) / 65535).
L16 blendCoverage(L16 pixel, L16 value, uint32_t coverageWord);
inline uint32_t coverageByte(float coverage) {
  return uint32_t(std::clamp(saturateCast<int32_t>(coverage * 255.0f + 0.5f), 0, 255));
}
uint32_t coverageWord(float coverage);

// Rectangle with fractional edges; the corners may come in either order.
void fillRectFloat(const ImageRef<RGBA8>& target, float x0, float y0, float x1, float y1, RGBA8 colour,
                   float alpha);
void fillRectFloatL16(const ImageRef<L16>& target, float x0, float y0, float x1, float y1, L16 value,
                      float alpha);

// Whole-pixel rectangle, maxima exclusive, each axis ordered; alpha 1 stores the colour.
void fillRectAlpha(const ImageRef<RGBA8>& target, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                   RGBA8 colour, float alpha);
void fillRectAlphaL16(const ImageRef<L16>& target, int32_t x0, int32_t y0, int32_t x1, int32_t y1, L16 value,
                      float alpha);

// Ring segment between the radii, from startAngle to endAngle in radians: 0 points along
// +x and angles grow clockwise on screen. The colour's alpha blends like the other channels.
void fillSector(const ImageRef<RGBA8>& target, float centreX, float centreY, float innerRadius,
                float outerRadius, float startAngle, float endAngle, RGBA8 colour);

// Disc of full alpha inside innerRadius that fades to nothing at outerRadius.
void fillSoftDiscL16(const ImageRef<L16>& target, float centreX, float centreY, float innerRadius,
                     float outerRadius, L16 value, float alpha);

}  // namespace vexel::graphics
