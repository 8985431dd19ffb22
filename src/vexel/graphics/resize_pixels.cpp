/*
 * Turns stored rows into floats for filtering and back again. decodeRow maps samples to 0..1,
 * through tables for bytes, and then weights colours by alpha if the format asks for it; encodeRow
 * undoes these steps in reverse order. Both calls need the same SampleFormat, and alpha weighting
 * needs four channels because it walks the row in steps of four floats.
 */
#include "vexel/graphics/resize_pixels.h"

#include <emmintrin.h>

#include "vexel/graphics/resize.h"

namespace vexel::graphics::resize_detail {
namespace {

constexpr std::array<float, 256> makeUnitTable() {
  std::array<float, 256> table{};
  for (int i = 0; i < 256; ++i) table[size_t(i)] = float(i) / 255.0f;
  return table;
}
constexpr std::array<float, 256> kByteToUnit = makeUnitTable();

// trunc(v * scale + 0.5) within 0..scale; NaN gives 0.
inline int32_t quantise(float v, float scale) {
  // Clamping comes before the integer conversion, which is undefined for values out of range. For
  // v = 1 and scale 255 the sum 255.5 is cut to 255; v = 0.5 gives 128.
  float s = v * scale + 0.5f;
  s = s > 0.0f ? s : 0.0f;
  s = s < scale ? s : scale;
  return int32_t(s);
}

// Weighting keeps the colour of transparent pixels out of their neighbours: a red pixel with alpha
// 0 adds nothing to a filtered sum.
void premultiply(float* samples, int32_t width) {
  for (int32_t x = 0; x < width; ++x) {
    float* p = samples + 4 * x;
    p[0] *= p[3];
    p[1] *= p[3];
    p[2] *= p[3];
  }
}

void unpremultiply(float* samples, int32_t width) {
  for (int32_t x = 0; x < width; ++x) {
    float* p = samples + 4 * x;
    // Where filtering left no alpha there is no colour to recover: it stays 0.
    if (p[3] > 0.0f) {
      const float inverse = 1.0f / p[3];
      p[0] *= inverse;
      p[1] *= inverse;
      p[2] *= inverse;
    }
  }
}

// Four samples to four bytes, the same arithmetic as quantise.
void encodeUnitBytesSse2(const float* samples, int32_t count, uint8_t* out) {
  const __m128 scale = _mm_set1_ps(255.0f), half = _mm_set1_ps(0.5f), zero = _mm_setzero_ps();
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    __m128 s = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(samples + i), scale), half);
    // The operand order matters: the SSE maximum returns its second operand when either is NaN, so
    // zero has to stand second.
    s = _mm_min_ps(_mm_max_ps(s, zero), scale);  // max(NaN, 0) is 0
    const __m128i words = _mm_cvttps_epi32(s);
    const __m128i halves = _mm_packs_epi32(words, words);
    const __m128i packed = _mm_packus_epi16(halves, halves);
    const int32_t four = _mm_cvtsi128_si32(packed);
    __builtin_memcpy(out + i, &four, 4);
  }
  for (; i < count; ++i) out[i] = uint8_t(quantise(samples[i], 255.0f));
}

}  // namespace

void decodeRow(const SampleFormat& format, const void* source, int32_t width, float* out) {
  const int32_t count = width * format.channels;
  if (format.dataType == ResizeDataType::uint16) {
    const auto* s = static_cast<const uint16_t*>(source);
    for (int32_t i = 0; i < count; ++i) out[i] = float(s[i]) * (1.0f / 65535.0f);
  } else {
    const auto* s = static_cast<const uint8_t*>(source);
    if (format.dataType == ResizeDataType::uint8Srgb) {
      for (int32_t i = 0; i < count; ++i) out[i] = kSrgbToLinear[s[i]];
      // The loop above sent alpha through the sRGB table too, so it is overwritten here with its
      // linear value: a stored 128 must become 0.502, not about 0.216.
      if (format.alphaChannel)
        for (int32_t i = 3; i < count; i += 4) out[i] = kByteToUnit[s[i]];
    } else {
      for (int32_t i = 0; i < count; ++i) out[i] = kByteToUnit[s[i]];
    }
  }
  if (format.alphaWeighted) premultiply(out, width);
}

void encodeRow(const SampleFormat& format, float* samples, int32_t width, void* destination) {
  // The division must precede quantising, which would otherwise store darkened colours. Quotients
  // above 1 are saturated by the encoders below.
  if (format.alphaWeighted) unpremultiply(samples, width);
  const int32_t count = width * format.channels;
  if (format.dataType == ResizeDataType::uint16) {
    auto* d = static_cast<uint16_t*>(destination);
    for (int32_t i = 0; i < count; ++i) d[i] = uint16_t(quantise(samples[i], 65535.0f));
  } else if (format.dataType == ResizeDataType::uint8Srgb) {
    auto* d = static_cast<uint8_t*>(destination);
    for (int32_t i = 0; i < count; ++i) d[i] = linearToSrgbCode(samples[i]);
    if (format.alphaChannel)
      for (int32_t i = 3; i < count; i += 4) d[i] = uint8_t(quantise(samples[i], 255.0f));
  } else {
    encodeUnitBytesSse2(samples, count, static_cast<uint8_t*>(destination));
  }
}

}  // namespace vexel::graphics::resize_detail
