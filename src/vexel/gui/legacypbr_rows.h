#pragma once
// What the light passes read and add per row: the maps' and buffers' rows, the view
// vector, and their eight-pixel AVX2 forms (same operations, same order).
#include <immintrin.h>

#include <cstdint>

#include "vexel/gui/compositor.h"
#include "vexel/gui/pbrsampling.h"
#include "vexel/gui/pbrsimd.h"

namespace vexel::gui::pbr {

// Row y of the maps and of the worker's tile buffers.
struct LitRow {
  const RGBA8* base;
  const RGBA8* material;
  const RGBf* normal;
  const Lf* curvature;
  RGBAf* light;
};

inline LitRow litRow(const CompositorPassContext& context, int32_t worker, const IntRect& tile, int32_t y) {
  return {context.diffuse->level(0).row(y), context.material->level(0).row(y),
          context.normalBuffers[worker].row(y - tile.y0), context.scalarBuffers[worker].row(y - tile.y0),
          context.accumulators[worker].row(y - tile.y0)};
}

// The normalised view vector of pixel (x, y) of a width x height editor, for one pixel
// (float) or four in a row (F4) with the same arithmetic.
template <typename T>
void viewVector(T x, int32_t y, float width, float height, T& vx, T& vy, T& vz) {
  const T ax = T(0.5f) - x / T(width), ay = T(float(y) / height - 0.5f);
  const T r = T(1.0f) / squareRoot(ax * ax + ay * ay + T(1.0f) * T(1.0f));
  vx = ax * r;
  vy = ay * r;
  vz = r;
}

// Eight pixels x .. x + 7 of a row.
struct Lanes8 {
  __m256 x, y, z;
};

// viewVector for eight pixels in a row.
__attribute__((target("avx2"))) inline Lanes8 viewVector8(int32_t x, int32_t y, float width, float height) {
  const __m256 columns =
      _mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32(x), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
  const __m256 ax = _mm256_sub_ps(_mm256_set1_ps(0.5f), _mm256_div_ps(columns, _mm256_set1_ps(width)));
  const __m256 ay = _mm256_set1_ps(float(y) / height - 0.5f);
  const __m256 lengthSquared =
      _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(ax, ax), _mm256_mul_ps(ay, ay)), _mm256_set1_ps(1.0f));
  const __m256 r = _mm256_div_ps(_mm256_set1_ps(1.0f), _mm256_sqrt_ps(lengthSquared));
  return {_mm256_mul_ps(ax, r), _mm256_mul_ps(ay, r), r};
}

// The normals of pixels 0 .. 7 of a normal buffer row: three loads, then shuffles that
// take pixels 0 to 3 to the low halves and 4 to 7 to the high ones.
__attribute__((target("avx2"))) inline Lanes8 normals8(const RGBf* n) {
  const float* p = &n[0].r;
  const __m256 l0 = _mm256_loadu_ps(p), l1 = _mm256_loadu_ps(p + 8), l2 = _mm256_loadu_ps(p + 16);
  // Per half: c0 = x0 y0 z0 x1, c1 = y1 z1 x2 y2, c2 = z2 x3 y3 z3.
  const __m256 c0 = _mm256_permute2f128_ps(l0, l1, 0x30), c1 = _mm256_permute2f128_ps(l0, l2, 0x21),
               c2 = _mm256_permute2f128_ps(l1, l2, 0x30);
  const __m256 x = _mm256_shuffle_ps(c0, _mm256_shuffle_ps(c1, c2, _MM_SHUFFLE(1, 1, 2, 2)), _MM_SHUFFLE(2, 0, 3, 0));
  const __m256 y = _mm256_shuffle_ps(_mm256_shuffle_ps(c0, c1, _MM_SHUFFLE(0, 0, 1, 1)),
                                     _mm256_shuffle_ps(c1, c2, _MM_SHUFFLE(2, 2, 3, 3)), _MM_SHUFFLE(2, 0, 2, 0));
  const __m256 z = _mm256_shuffle_ps(_mm256_shuffle_ps(c0, c1, _MM_SHUFFLE(1, 1, 2, 2)), c2, _MM_SHUFFLE(3, 0, 2, 0));
  return {x, y, z};
}

// Stores eight normals, the inverse of normals8.
__attribute__((target("avx2"))) inline void storeNormals8(RGBf* n, const Lanes8& v) {
  const __m256 xy = _mm256_unpacklo_ps(v.x, v.y), xyHigh = _mm256_unpackhi_ps(v.x, v.y);
  const __m256 zx = _mm256_shuffle_ps(v.z, v.x, _MM_SHUFFLE(1, 1, 0, 0));
  const __m256 yz = _mm256_shuffle_ps(v.y, v.z, _MM_SHUFFLE(1, 1, 1, 1));
  const __m256 c0 = _mm256_shuffle_ps(xy, zx, _MM_SHUFFLE(2, 0, 1, 0));
  const __m256 c1 = _mm256_shuffle_ps(yz, xyHigh, _MM_SHUFFLE(1, 0, 2, 0));
  const __m256 c2 = _mm256_shuffle_ps(_mm256_shuffle_ps(v.z, v.x, _MM_SHUFFLE(3, 3, 2, 2)),
                                      _mm256_shuffle_ps(v.y, v.z, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(2, 0, 2, 0));
  float* p = &n[0].r;
  _mm256_storeu_ps(p, _mm256_permute2f128_ps(c0, c1, 0x20));
  _mm256_storeu_ps(p + 8, _mm256_permute2f128_ps(c2, c0, 0x30));
  _mm256_storeu_ps(p + 16, _mm256_permute2f128_ps(c1, c2, 0x31));
}

// The 32-bit words of eight RGBA8 pixels.
__attribute__((target("avx2"))) inline __m256i pixels8(const RGBA8* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Channel c (0 = R .. 3 = A) of eight pixel words as integers.
template <int32_t c>
__attribute__((target("avx2"))) inline __m256i channel8(__m256i words) {
  return _mm256_and_si256(_mm256_srli_epi32(words, 8 * c), _mm256_set1_epi32(0xff));
}

template <int32_t c>
__attribute__((target("avx2"))) inline __m256 channelFloat8(__m256i words) {
  return _mm256_cvtepi32_ps(channel8<c>(words));
}

// The four lanes of a colour in both halves, the fourth lane 0.
__attribute__((target("avx2"))) inline __m256 colourPair(float r, float g, float b) {
  return _mm256_setr_ps(r, g, b, 0.0f, r, g, b, 0.0f);
}

// out.rgb += ((c / 255) x colour) x w for pixels 0 .. 7, two per register; the fourth
// channel keeps its bits, as in addRGB.
__attribute__((target("avx2"))) inline void addLights8(RGBAf* out, const RGBA8* base, __m256 colour, __m256 w) {
  const __m256 inv = _mm256_set1_ps(kInv255);
  for (int32_t j = 0; j < 8; j += 2) {
    const __m256i pairLanes = _mm256_setr_epi32(j, j, j, j, j + 1, j + 1, j + 1, j + 1);
    const __m128i words = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + j));
    const __m256 c = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(words)), inv);
    const __m256 delta = _mm256_mul_ps(_mm256_mul_ps(c, colour), _mm256_permutevar8x32_ps(w, pairLanes));
    float* o = &out[j].r;
    const __m256 old = _mm256_loadu_ps(o);
    _mm256_storeu_ps(o, _mm256_blend_ps(_mm256_add_ps(old, delta), old, 0x88));
  }
}

}  // namespace vexel::gui::pbr
