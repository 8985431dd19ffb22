/*
 * Supplies the weight functions of the image resizer's filters. The filter number indexes a table
 * whose rows pair a weight function with a support function, and resizeKernel returns a copy of
 * the row. defaultResizeFilter turns a scale into a filter number that has a row of its own.
 * Except for the constant point kernel, the weight functions take the absolute distance first and
 * so are symmetric about 0. Nothing here keeps state.
 */
#include "vexel/graphics/resize_kernels.h"

#include <cmath>

namespace vexel::graphics {
namespace {

constexpr float kPiFloat = 3.1415927f;

// sin of a float argument from a double polynomial: the same bits on every build and
// C runtime, which the resizer's results must not depend on.
float sinFloat(float x) {
  // Pi is split into a double and the remainder it cannot hold, so that subtracting k times each
  // keeps r accurate. For x = 4, k is floor(1.27 + 0.5) = 1 and r is 0.858; k is odd, so the
  // result is -sin(0.858) = -0.757.
  constexpr double kPiHigh = 3.141592653589793;
  constexpr double kPiLow = 1.2246467991473532e-16;
  const double k = std::floor(double(x) / kPiHigh + 0.5);
  const double r = (double(x) - k * kPiHigh) - k * kPiLow;  // |r| <= pi / 2
  const double r2 = r * r;
  // Taylor series to r^19: the error is below 1e-13 on [-pi/2, pi/2].
  double sum = 0.0;
  for (int n = 19; n >= 3; n -= 2) sum = (sum + 1.0) * (-r2 / double(n * (n - 1)));
  const double s = r * (1.0 + sum);
  return float(std::fmod(k, 2.0) == 0.0 ? s : -s);
}

float lanczos(float x, float a, float innerFactor) {
  const float t = std::fabs(x);
  if (t == 0.0f) return 1.0f;
  if (t >= a) return 0.0f;
  const float pt = kPiFloat * t;
  // The result is sinc(t) * sinc(t / a) with the two denominators merged. An innerFactor of 0
  // selects the division by a, while widths 2 and 4 pass their exact reciprocals.
  const float inner = innerFactor != 0.0f ? innerFactor * pt : pt / a;
  return a * sinFloat(pt) * sinFloat(inner) / (pt * pt);
}

double quadraticBSplineDouble(double t) {
  if (t < 0.5) return 0.75 - t * t;
  if (t < 1.5) return 0.5 * (t - 1.5) * (t - 1.5);
  return 0.0;
}

double mks2013Double(double t) {
  if (t < 0.5) return 1.0625 - 1.75 * t * t;
  if (t < 1.5) return (4.0 * t * t - 11.0 * t + 7.0) / 4.0;
  if (t < 2.5) return -(t - 2.5) * (t - 2.5) / 8.0;
  return 0.0;
}

// The resizer's own kernels.
float boxKernel(float x, float scale, void*) {
  // A box whose edges ramp over one scaled pixel, so that a tie between two input
  // pixels shares the weight instead of choosing one.
  const float half = scale / 2.0f;
  // With scale 0.5 the ramp runs from 0.25 to 0.75, and a pixel at t = 0.5 weighs (0.75 - 0.5) /
  // 0.5 = 0.5. With scale 0 both edges are 0.5, so one of the two comparisons decides and the
  // division by scale is not reached.
  const float outer = 0.5f + half;
  const float t = std::fabs(x);
  if (t >= outer) return 0.0f;
  const float inner = 0.5f - half;
  return t <= inner ? 1.0f : (outer - t) / scale;
}
float boxSupport(float scale, void*) { return 0.5f + scale / 2.0f; }

float triangleKernel(float x, float, void*) {
  const float t = std::fabs(x);
  return t <= 1.0f ? 1.0f - t : 0.0f;
}

float cubicBSplineKernel(float x, float, void*) {
  const float t = std::fabs(x);
  if (t < 1.0f) return (4.0f + t * t * (3.0f * t - 6.0f)) / 6.0f;
  if (t < 2.0f) return (8.0f + t * (-12.0f + t * (6.0f - t))) / 6.0f;
  return 0.0f;
}

float catmullRomKernel(float x, float, void*) {
  const float t = std::fabs(x);
  if (t < 1.0f) return 1.0f - t * t * (2.5f - 1.5f * t);
  if (t < 2.0f) return 2.0f - t * (4.0f + t * (0.5f * t - 2.5f));
  return 0.0f;
}

// Mitchell-Netravali with B = C = 1/3.
float mitchellKernel(float x, float, void*) {
  const float t = std::fabs(x);
  if (t < 1.0f) return (16.0f + t * t * (21.0f * t - 36.0f)) / 18.0f;
  if (t < 2.0f) return (32.0f + t * (-60.0f + t * (36.0f - 7.0f * t))) / 18.0f;
  return 0.0f;
}

float pointKernel(float, float, void*) { return 1.0f; }

template <float (*K)(float)>
float added(float x, float, void*) {
  return K(x);
}
template <int Numerator, int Denominator>
float constantSupport(float, void*) {
  return float(Numerator) / float(Denominator);
}

constexpr ResizeKernel kTable[ResizeFilter::count] = {
    {},
    {boxKernel, boxSupport, nullptr},
    {triangleKernel, constantSupport<1, 1>, nullptr},
    {cubicBSplineKernel, constantSupport<2, 1>, nullptr},
    {catmullRomKernel, constantSupport<2, 1>, nullptr},
    {mitchellKernel, constantSupport<2, 1>, nullptr},
    {added<kernels::lanczos2>, constantSupport<2, 1>, nullptr},
    {added<kernels::lanczos2point5>, constantSupport<3, 1>, nullptr},
    {added<kernels::lanczos3>, constantSupport<3, 1>, nullptr},
    {added<kernels::lanczos4>, constantSupport<4, 1>, nullptr},
    {added<kernels::quadraticBSpline>, constantSupport<3, 1>, nullptr},
    {added<kernels::mks2013Blend>, constantSupport<3, 1>, nullptr},
    {added<kernels::mks2013>, constantSupport<3, 1>, nullptr},
    {added<kernels::mks2021>, constantSupport<5, 1>, nullptr},
    {pointKernel, constantSupport<1, 2>, nullptr},
    {},
};

}  // namespace

namespace kernels {

float lanczos2(float x) { return lanczos(x, 2.0f, 0.5f); }
float lanczos2point5(float x) { return lanczos(x, 2.5f, 0.0f); }
float lanczos3(float x) { return lanczos(x, 3.0f, 0.0f); }
float lanczos4(float x) { return lanczos(x, 4.0f, 0.25f); }

float quadraticBSpline(float x) { return float(quadraticBSplineDouble(std::fabs(double(x)))); }
float mks2013(float x) { return float(mks2013Double(std::fabs(double(x)))); }

float mks2013Blend(float x) { return 0.86f * mks2013(x) + 0.14f * quadraticBSpline(x); }

// At the whole distances 0 to 4 the weights are 1.0017362, 0, 0, 0 and -1/1152. Counting both
// sides, 1.0017362 - 2/1152 is 1 to float precision, so flat areas keep their level.
float mks2021(float x) {
  const float t = std::fabs(x);
  const float t2 = t * t;
  if (t < 0.5f) return 1.0017362f - 1.6597222f * t2;
  if (t < 1.5f) return (140.0f * t2 - 379.0f * t + 239.0f) / 144.0f;
  if (t < 2.5f) return -(24.0f * t2 - 113.0f * t + 130.0f) / 144.0f;
  if (t < 3.5f) return (4.0f * t2 - 27.0f * t + 45.0f) / 144.0f;
  if (t < 4.5f) return -(4.0f * t2 - 36.0f * t + 81.0f) / 1152.0f;
  return 0.0f;
}

}  // namespace kernels

// An out-of-range number gives the same null fields as rows 0 and 15, so the caller has to resolve
// 0 through defaultResizeFilter first.
ResizeKernel resizeKernel(int32_t filter) {
  if (filter < 0 || filter >= ResizeFilter::count) return {};
  return kTable[filter];
}

int32_t defaultResizeFilter(double scale) {
  if (scale < 1.0) return ResizeFilter::mitchell;
  // The resizer never shifts by a fraction of a pixel, so equal sizes map whole pixels.
  if (scale == 1.0) return ResizeFilter::pointSample;
  return ResizeFilter::catmullRom;
}

}  // namespace vexel::graphics
