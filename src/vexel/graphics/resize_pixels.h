#pragma once
// Conversion of the resizer's rows between stored samples and the float samples it
// filters: 8-bit linear, 8-bit sRGB (decoded through a table, encoded exactly with
// rounding) and 16-bit, with colours weighted by alpha for straight-alpha RGBA.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace vexel::graphics::resize_detail {

// Compile-time logarithm and exponential, accurate to about 1e-15, so that the sRGB
// tables are constants of the program rather than something computed at load time.
constexpr double constLog(double x) {
  constexpr double kLn2 = 0.6931471805599453;
  int exponent = 0;
  while (x > 1.5) {
    x /= 2.0;
    ++exponent;
  }
  while (x < 0.75) {
    x *= 2.0;
    --exponent;
  }
  const double s = (x - 1.0) / (x + 1.0);
  const double s2 = s * s;
  double term = s, sum = 0.0;
  for (int k = 1; k < 60; k += 2) {
    sum += term / double(k);
    term *= s2;
  }
  return 2.0 * sum + double(exponent) * kLn2;
}

constexpr double constExp(double y) {
  constexpr double kLn2 = 0.6931471805599453;
  const int k = int(y / kLn2 + (y < 0 ? -0.5 : 0.5));
  const double r = y - double(k) * kLn2;
  double term = 1.0, sum = 1.0;
  for (int n = 1; n < 30; ++n) {
    term *= r / double(n);
    sum += term;
  }
  for (int i = 0; i < k; ++i) sum *= 2.0;
  for (int i = 0; i > k; --i) sum /= 2.0;
  return sum;
}

constexpr double srgbToLinear(double c) {
  return c <= 0.04045 ? c / 12.92 : constExp(2.4 * constLog((c + 0.055) / 1.055));
}

constexpr std::array<float, 256> makeSrgbDecodeTable() {
  std::array<float, 256> table{};
  for (int i = 0; i < 256; ++i) table[size_t(i)] = float(srgbToLinear(double(i) / 255.0));
  return table;
}

// thresholds[k] (k = 1..255) is the smallest float at or above the linear value where
// the rounded sRGB code becomes k, so that a float compares to it exactly.
constexpr std::array<float, 257> makeSrgbThresholds() {
  std::array<float, 257> t{};
  t[0] = -1.0f;
  for (int k = 1; k < 256; ++k) {
    const double exact = srgbToLinear((double(k) - 0.5) / 255.0);
    float f = float(exact);
    if (double(f) < exact) f = std::bit_cast<float>(std::bit_cast<uint32_t>(f) + 1);
    t[size_t(k)] = f;
  }
  t[256] = 2.0f;  // never reached: keeps the search's look-ahead in bounds
  return t;
}

inline constexpr int kSrgbEncodeBins = 4096;

// The code at the start of each of 4096 equal bins of linear 0..1. Codes lie further
// apart than one bin everywhere, so the code of a value is its bin's or the next.
constexpr std::array<uint8_t, kSrgbEncodeBins> makeSrgbEncodeBins(const std::array<float, 257>& t) {
  std::array<uint8_t, kSrgbEncodeBins> bins{};
  int code = 0;
  for (int b = 0; b < kSrgbEncodeBins; ++b) {
    const float start = float(b) / float(kSrgbEncodeBins);
    while (code < 255 && t[size_t(code + 1)] <= start) ++code;
    bins[size_t(b)] = uint8_t(code);
  }
  return bins;
}

inline constexpr std::array<float, 256> kSrgbToLinear = makeSrgbDecodeTable();
inline constexpr std::array<float, 257> kSrgbThresholds = makeSrgbThresholds();
inline constexpr std::array<uint8_t, kSrgbEncodeBins> kSrgbEncodeBinTable = makeSrgbEncodeBins(kSrgbThresholds);

// round(255 * linearToSrgb(v)), saturated; NaN gives 0.
inline uint8_t linearToSrgbCode(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 1.0f) return 255;
  int code = kSrgbEncodeBinTable[size_t(v * float(kSrgbEncodeBins))];
  if (v >= kSrgbThresholds[size_t(code + 1)]) ++code;
  return uint8_t(code);
}

// How the samples of one resize are stored.
struct SampleFormat {
  int32_t channels;    // 1 or 4
  int32_t dataType;    // ResizeDataType
  bool alphaChannel;   // the fourth channel is alpha (kept linear in sRGB data)
  bool alphaWeighted;  // straight alpha: colours are multiplied by alpha while filtering
};

// width pixels of stored samples to float samples.
void decodeRow(const SampleFormat& format, const void* source, int32_t width, float* out);
// width pixels of float samples to stored samples; alpha-weighted rows are divided in place.
void encodeRow(const SampleFormat& format, float* samples, int32_t width, void* destination);

}  // namespace vexel::graphics::resize_detail
