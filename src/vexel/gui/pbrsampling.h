#pragma once
// Sampling rules the lighting passes share: the level scale and the bilinear sample of a
// pyramid level on raw channel values.
#include <algorithm>
#include <cstdint>

#include "vexel/core/convert.h"
#include "vexel/gui/compositor.h"
#include "vexel/gui/pbrsimd.h"

namespace vexel::gui::pbr {

// 2^-level for the levels a pyramid can have.
inline constexpr float kLevelScale[14] = {1.0f,        0.5f,         0.25f,        0.125f,      0.0625f,
                                          0.03125f,    0.015625f,    0.0078125f,   0.00390625f, 0.001953125f,
                                          0.0009765625f, 0.00048828125f, 0.000244140625f, 0.0001220703125f};

inline constexpr float kInv255 = 1.0f / 255.0f;

// The two taps along one axis and the weight of the second.
struct BilinearAxis {
  int32_t i0, i1;
  float t;
};

// f is the sample position in level pixels; NaN or negative positions take the first pixel.
inline BilinearAxis bilinearAxisAt(float f, int32_t size) {
  f = std::max(0.0f, f);
  const int32_t whole = saturateToInt32(f);
  const int32_t i0 = std::clamp(whole, 0, size - 1);
  return {i0, std::min(i0 + 1, size - 1), f - float(whole)};
}

// The axis of pixel p (in level-0 pixels) sampled on a level of the given scale.
inline BilinearAxis bilinearAxis(int32_t p, float scale, int32_t size) {
  return bilinearAxisAt((float(p) + 0.5f) * scale - 0.5f, size);
}

inline float bilinear(float p00, float p10, float p01, float p11, float tx, float ty) {
  return ((1.0f - tx) * p00 + tx * p10) * (1.0f - ty) + ((1.0f - tx) * p01 + tx * p11) * ty;
}

inline float bilinearL16(const OwnedImage<L16>& level, const BilinearAxis& ax, const BilinearAxis& ay) {
  const L16* r0 = level.row(ay.i0);
  const L16* r1 = level.row(ay.i1);
  return bilinear(float(r0[ax.i0]), float(r0[ax.i1]), float(r1[ax.i0]), float(r1[ax.i1]), ax.t, ay.t);
}

// All four channels at once, lane by lane the same arithmetic as bilinear().
inline F4 bilinearF4(const OwnedImage<RGBA8>& level, const BilinearAxis& ax, const BilinearAxis& ay) {
  const RGBA8* r0 = level.row(ay.i0);
  const RGBA8* r1 = level.row(ay.i1);
  const F4 tx = F4::splat(ax.t), ux = F4::splat(1.0f - ax.t), ty = F4::splat(ay.t), uy = F4::splat(1.0f - ay.t);
  return (ux * F4::fromRGBA8(r0[ax.i0]) + tx * F4::fromRGBA8(r0[ax.i1])) * uy +
         (ux * F4::fromRGBA8(r1[ax.i0]) + tx * F4::fromRGBA8(r1[ax.i1])) * ty;
}

// Level l of a pyramid, lowered to its last level when it has fewer.
template <typename P>
int32_t availableLevel(const Mipmap<P>& pyramid, int32_t l) {
  return std::min(l, pyramid.levelCount() - 1);
}

// Levels 1 to N of a pyramid (each lowered to the last it has) and their scales.
template <typename P, int32_t N>
struct CoarseLevels {
  const OwnedImage<P>* images[N];
  float scales[N];

  explicit CoarseLevels(const Mipmap<P>& pyramid) {
    for (int32_t l = 1; l <= N; ++l) {
      const int32_t available = availableLevel(pyramid, l);
      images[l - 1] = &pyramid.level(available);
      scales[l - 1] = kLevelScale[available];
    }
  }
};

}  // namespace vexel::gui::pbr
