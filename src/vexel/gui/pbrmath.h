#pragma once
// The transcendental functions of the lighting passes, built from IEEE operations only, so
// that a pixel has the same bytes with every C runtime and on every thread.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace vexel::gui::pbr {

inline uint32_t floatBits(float v) {
  uint32_t b;
  std::memcpy(&b, &v, 4);
  return b;
}

inline float bitsFloat(uint32_t b) {
  float v;
  std::memcpy(&v, &b, 4);
  return v;
}

// 2^n for n in -126 .. 127.
inline float powerOfTwo(int32_t n) { return bitsFloat(uint32_t(n + 127) << 23); }

// e^x for x in [-88.37626, 88.37626]; results below the smallest normal float are 0.
inline float expLimited(float x) {
  constexpr float kLog2e = 1.44269504f, kLn2Hi = 0.693145752f, kLn2Lo = 1.42860677e-6f;
  const float n = std::floor(x * kLog2e + 0.5f);
  const float r = (x - n * kLn2Hi) - n * kLn2Lo;
  const float p =
      1.0f + r * (1.0f + r * (0.5f + r * (1.0f / 6 + r * (1.0f / 24 + r * (1.0f / 120 + r * (1.0f / 720))))));
  const int32_t whole = int32_t(n);
  if (whole < -126) return 0.0f;
  const int32_t half = whole / 2;
  const float result = p * powerOfTwo(half) * powerOfTwo(whole - half);
  return result < FLT_MIN ? 0.0f : result;
}

// Natural logarithm of a positive normal float.
inline float logPositive(float x) {
  constexpr float kLn2 = 0.693147181f, kSqrt2 = 1.41421356f;
  const uint32_t bits = floatBits(x);
  int32_t exponent = int32_t(bits >> 23) - 127;
  float m = bitsFloat((bits & 0x7fffff) | 0x3f800000);  // 1 <= m < 2
  if (m > kSqrt2) {
    m *= 0.5f;
    exponent += 1;
  }
  const float f = m - 1.0f;
  const float s = f / (2.0f + f);
  const float s2 = s * s;
  const float series = s * (2.0f + s2 * (2.0f / 3 + s2 * (2.0f / 5 + s2 * (2.0f / 7 + s2 * (2.0f / 9)))));
  return float(exponent) * kLn2 + series;
}

// Piecewise-linear base-2 logarithm from the float's bits: 2^p (1 + f) gives p + f.
inline float log2Linear(float x) {
  const uint32_t bits = floatBits(x);
  return float(int32_t(bits >> 23) - 127) + float(bits & 0x7fffff) * (1.0f / 8388608.0f);
}

// Skybox level to sample: the raw roughness byte picks levels 0 to 6, curvature blurs further.
inline float skyboxBlurLevel(uint8_t roughness, float texels, float curvature) {
  constexpr float kCurvatureBlur = 0.00001f;
  return float(roughness) * (6.0f / 255.0f) + 0.5f * log2Linear(1.0f + texels * curvature * kCurvatureBlur);
}

inline float reciprocalLength(float x, float y, float z) { return 1.0f / std::sqrt(x * x + y * y + z * z); }

}  // namespace vexel::gui::pbr
