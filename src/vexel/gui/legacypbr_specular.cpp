// The specular highlight: Blinn-Phong with the exponent from the material, softened where
// the depth curves; four pixels per SSE2 register, eight per AVX2 one, same steps.
#include <immintrin.h>

#include <algorithm>
#include <cstdlib>

#include "vexel/core/cpu.h"
#include "vexel/core/object.h"
#include "vexel/gui/legacypbr.h"
#include "vexel/gui/legacypbr_rows.h"
#include "vexel/gui/pbrmath.h"
#include "vexel/gui/pbrsampling.h"
#include "vexel/gui/pbrsimd.h"

namespace vexel::gui {

using namespace pbr;

namespace {

// Bound on either side for the argument of the exponential: e^88.37626 is about 2.4e38, still
// below the largest float, so the power can't overflow to infinity.
constexpr float kExpLimit = 88.37626f;

// cosH of the half vector between view and light with the normal, and the exponent and
// its normalisation softened by the curvature.
template <typename T>
void specularTerms(T vx, T vy, T vz, const Vec3& direction, T nx, T ny, T nz, T e0, T curvature, T& cosine,
                   T& exponent, T& normalisation) {
  // specularTermsAvx2 has its own copies of these two constants; a change here needs the same
  // change there, or pixels would differ between the loops.
  constexpr float kCurvatureSoftening = 0.00004f, kMinCosine = 0.001f;
  // The sum of the two vectors halves the angle between them only if direction has unit length,
  // like the view vector.
  const T hx = vx + T(direction.x), hy = vy + T(direction.y), hz = vz + T(direction.z);
  const T r = T(1.0f) / squareRoot(hx * hx + hy * hy + hz * hz);
  // The floor keeps the cosine positive, as the power is later formed from its logarithm; surfaces
  // turned away from the half vector get 0.001.
  cosine = maxOf(T(kMinCosine), hx * r * nx + hy * r * ny + hz * r * nz);
  // Curvature lowers the exponent, and the normalisation dims the wider highlight to match. With
  // e0 = 100 and curvature = 250 the divisor is 1 + 1 = 2, so the exponent is 50 and the
  // normalisation 51 / 101, about 0.5. Zero curvature leaves e0 and 1.
  exponent = e0 / (T(1.0f) + curvature * e0 * T(kCurvatureSoftening));
  normalisation = (exponent + T(1.0f)) / (e0 + T(1.0f));
}


// The highlight's strength from the material and the power.
template <typename T>
T specularStrength(T mR, T mG, T mB, T power, T norm) {
  // R fades the highlight to nothing at 1, G takes away up to half and B scales it. mR = 0.5 with
  // mG = mB = power = norm = 1 gives 0.5 x 10 x 0.5 = 2.5, so results above 1 are normal.
  return (T(1.0f) - T(0.5f) * mG) * T(10.0f) * (T(1.0f) - mR) * power * norm * mB;
}

// specularTerms for pixels x .. x1 - 1 in steps of eight; returns the first left over.
__attribute__((target("avx2"))) int32_t specularTermsAvx2(const LitRow& row, int32_t tileX0, int32_t x, int32_t x1,
                                                          int32_t y, float width, float height, const Vec3& direction,
                                                          const float* exponentTable, float* cosine, float* exponent,
                                                          float* normalisation) {
  constexpr float kCurvatureSoftening = 0.00004f, kMinCosine = 0.001f;
  const __m256 one = _mm256_set1_ps(1.0f);
  for (; x + 8 <= x1; x += 8) {
    const int32_t i = x - tileX0;
    const Lanes8 v = viewVector8(x, y, width, height), n = normals8(row.normal + i);
    // The masked channel is 0 .. 255, so the gather stays within the 256 entries; 4 is the size of
    // a float in bytes.
    const __m256 e0 = _mm256_i32gather_ps(exponentTable, channel8<0>(pixels8(row.material + x)), 4);
    const __m256 hx = _mm256_add_ps(v.x, _mm256_set1_ps(direction.x));
    const __m256 hy = _mm256_add_ps(v.y, _mm256_set1_ps(direction.y));
    const __m256 hz = _mm256_add_ps(v.z, _mm256_set1_ps(direction.z));
    const __m256 r = _mm256_div_ps(
        one, _mm256_sqrt_ps(_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(hx, hx), _mm256_mul_ps(hy, hy)),
                                          _mm256_mul_ps(hz, hz))));
    const __m256 dot = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_mul_ps(hx, r), n.x),
                                                   _mm256_mul_ps(_mm256_mul_ps(hy, r), n.y)),
                                     _mm256_mul_ps(_mm256_mul_ps(hz, r), n.z));
    const __m256 e = _mm256_div_ps(
        e0, _mm256_add_ps(one, _mm256_mul_ps(_mm256_mul_ps(_mm256_loadu_ps(row.curvature + i), e0),
                                             _mm256_set1_ps(kCurvatureSoftening))));
    // The output rows are indexed by image column, not from the tile's start. The operand order
    // matters: if light and view are exactly opposite, r is infinite and dot is NaN, and max then
    // returns its second operand, the floor.
    _mm256_storeu_ps(cosine + x, _mm256_max_ps(dot, _mm256_set1_ps(kMinCosine)));
    _mm256_storeu_ps(exponent + x, e);
    _mm256_storeu_ps(normalisation + x, _mm256_div_ps(_mm256_add_ps(e, one), _mm256_add_ps(e0, one)));
  }
  return x;
}

// cosH^e in place for pixels x .. x1 - 1 in steps of eight; returns the first left over.
__attribute__((target("avx2"))) int32_t specularPowerAvx2(int32_t x, int32_t x1, float* cosine,
                                                          const float* exponent) {
  for (; x + 8 <= x1; x += 8) {
    // Forms x^e as exp(e ln x): a cosine of 0.9 with exponent 10 gives 10 x -0.105 = -1.05 and so
    // about 0.35. The result overwrites the cosine, so this may run just once per row, after
    // specularTermsAvx2.
    const __m256 product = _mm256_mul_ps(_mm256_loadu_ps(exponent + x), logPositive8(_mm256_loadu_ps(cosine + x)));
    // The smallest cosine, 0.001, with an exponent of 548 gives about -3786, which is limited to
    // -88.4 and comes out as practically 0.
    const __m256 limited =
        _mm256_min_ps(_mm256_max_ps(product, _mm256_set1_ps(-kExpLimit)), _mm256_set1_ps(kExpLimit));
    _mm256_storeu_ps(cosine + x, expLimited8(limited));
  }
  return x;
}

// The highlight of pixels x .. x1 - 1 in steps of eight: specularStrength, then
// out.rgb += (s x colour) x (c / 255) two pixels per register, the fourth channel kept as
// in addRGB. Returns the first pixel left over.
__attribute__((target("avx2"))) int32_t addSpecularAvx2(const LitRow& row, int32_t tileX0, int32_t x, int32_t x1,
                                                        const float* power, const float* normalisation,
                                                        const Vec3& color) {
  const __m256 inv = _mm256_set1_ps(kInv255), one = _mm256_set1_ps(1.0f);
  const __m256 colour = colourPair(color.x, color.y, color.z);
  for (; x + 8 <= x1; x += 8) {
    const __m256i words = pixels8(row.material + x);
    const __m256 mR = _mm256_mul_ps(channelFloat8<0>(words), inv), mG = _mm256_mul_ps(channelFloat8<1>(words), inv),
                 mB = _mm256_mul_ps(channelFloat8<2>(words), inv);
    // The factors are multiplied in the order of specularStrength, as regrouping them could change
    // the rounding and make pixels differ from the narrower loops.
    __m256 k = _mm256_mul_ps(_mm256_sub_ps(one, _mm256_mul_ps(_mm256_set1_ps(0.5f), mG)), _mm256_set1_ps(10.0f));
    k = _mm256_mul_ps(_mm256_mul_ps(k, _mm256_sub_ps(one, mR)), _mm256_loadu_ps(power + x));
    const __m256 s = _mm256_mul_ps(_mm256_mul_ps(k, _mm256_loadu_ps(normalisation + x)), mB);
    for (int32_t j = 0; j < 8; j += 2) {
      const __m256i pairLanes = _mm256_setr_epi32(j, j, j, j, j + 1, j + 1, j + 1, j + 1);
      const __m128i texels = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row.base + x + j));
      const __m256 c = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(texels)), inv);
      const __m256 delta = _mm256_mul_ps(_mm256_mul_ps(_mm256_permutevar8x32_ps(s, pairLanes), colour), c);
      float* o = &row.light[x - tileX0 + j].r;
      const __m256 old = _mm256_loadu_ps(o);
      // Mask 0x88 takes lanes 3 and 7 from old, the fourth channel of each of the two pixels.
      _mm256_storeu_ps(o, _mm256_blend_ps(_mm256_add_ps(old, delta), old, 0x88));
    }
  }
  return x;
}

}  // namespace

// Fills the exponent table, indexed by the material's R byte: entry 0 is e^5.5 x 2.24, about 548,
// for a tight highlight, and entry 255 is 2.24 for a broad one.
PassSpecularLight::PassSpecularLight(int32_t workers) : CompositorPass(workers) {
  for (int32_t i = 0; i < 256; ++i)
    exponentTable[i] = expLimited(5.5f * (1.0f - float(i) / 255.0f)) * 0.8f * 2.8f;
  // Raw zeroed memory for at least one element, so a worker count of 0 doesn't ask for an empty
  // block; the objects are then constructed in place.
  rowBuffers = static_cast<RowBuffers*>(callocOrDie(size_t(workers > 0 ? workers : 1), sizeof(RowBuffers)));
  for (int32_t w = 0; w < workers; ++w) ::new (&rowBuffers[w]) RowBuffers();
}

PassSpecularLight::~PassSpecularLight() {
  // free runs no destructors, so each RowBuffers is destroyed by hand before its memory goes,
  // undoing the constructor's placement new.
  for (int32_t w = 0; w < workerCount; ++w) rowBuffers[w].~RowBuffers();
  std::free(rowBuffers);
}

// The rows need one float per image column since render indexes them with x, so this has to run
// before render and after each change of width. The other sizes don't matter, as the buffers are
// reused for every row.
void PassSpecularLight::resized(int32_t width, int32_t, int32_t, int32_t) {
  for (int32_t w = 0; w < workerCount; ++w) {
    for (Vec<float>* array : {&rowBuffers[w].cosine, &rowBuffers[w].exponent, &rowBuffers[w].normalisation}) {
      if (width > 0) {
        array->resize(size_t(width));
      } else {
        array->release();
      }
    }
  }
}

// Each row takes three sweeps over the worker's own buffers: the terms, the power, then the light.
// The order is fixed, as the second sweep overwrites the cosines and the third reads them as
// powers. Every sweep starts again at tile.x0.
void PassSpecularLight::render(int32_t worker, const IntRect& tile, const CompositorPassContext& context) const {
  if (tile.empty()) return;
  const F4 colour(_mm_set_ps(0.0f, color.z, color.y, color.x));
  const OwnedImage<RGBA8>& diffuse = context.diffuse->level(0);
  float* cosine = rowBuffers[worker].cosine.data();
  float* exponent = rowBuffers[worker].exponent.data();
  float* normalisation = rowBuffers[worker].normalisation.data();
  const float width = float(diffuse.width), height = float(diffuse.height);
  const bool avx2 = cpu::simdLevel() == cpu::SimdLevel::Avx2;
  for (int32_t y = tile.y0; y < tile.y1; ++y) {
    const LitRow row = litRow(context, worker, tile, y);
    const auto [base, mat, n, k, a] = row;
    int32_t x = tile.x0;
    if (avx2)
      x = specularTermsAvx2(row, tile.x0, x, tile.x1, y, width, height, direction, exponentTable, cosine, exponent,
                            normalisation);
    for (; x + 4 <= tile.x1; x += 4) {
      const int32_t i = x - tile.x0;
      F4 vx, vy, vz, c, e, norm;
      viewVector(fourColumns(x), y, width, height, vx, vy, vz);
      const F4 nx(_mm_set_ps(n[i + 3].r, n[i + 2].r, n[i + 1].r, n[i].r));
      const F4 ny(_mm_set_ps(n[i + 3].g, n[i + 2].g, n[i + 1].g, n[i].g));
      const F4 nz(_mm_set_ps(n[i + 3].b, n[i + 2].b, n[i + 1].b, n[i].b));
      const F4 e0(_mm_set_ps(exponentTable[mat[x + 3].r], exponentTable[mat[x + 2].r], exponentTable[mat[x + 1].r],
                             exponentTable[mat[x].r]));
      specularTerms(vx, vy, vz, direction, nx, ny, nz, e0, F4(_mm_loadu_ps(k + i)), c, e, norm);
      _mm_storeu_ps(cosine + x, c.v);
      _mm_storeu_ps(exponent + x, e.v);
      _mm_storeu_ps(normalisation + x, norm.v);
    }
    for (; x < tile.x1; ++x) {
      const int32_t i = x - tile.x0;
      float vx, vy, vz;
      viewVector(float(x), y, width, height, vx, vy, vz);
      specularTerms(vx, vy, vz, direction, n[i].r, n[i].g, n[i].b, exponentTable[mat[x].r], k[i], cosine[x],
                    exponent[x], normalisation[x]);
    }
    // cosH^e over the contiguous row, in place.
    x = avx2 ? specularPowerAvx2(tile.x0, tile.x1, cosine, exponent) : tile.x0;
    for (; x + 4 <= tile.x1; x += 4) {
      const __m128 product = _mm_mul_ps(_mm_loadu_ps(exponent + x), logPositive4(_mm_loadu_ps(cosine + x)));
      const __m128 limited = _mm_min_ps(_mm_max_ps(product, _mm_set1_ps(-kExpLimit)), _mm_set1_ps(kExpLimit));
      _mm_storeu_ps(cosine + x, expLimited4(limited));
    }
    for (; x < tile.x1; ++x)
      cosine[x] = expLimited(std::clamp(exponent[x] * logPositive(cosine[x]), -kExpLimit, kExpLimit));
    // The highlight's strength from the material, then its colour.
    // The rows are copied in: clang 14 cannot capture structured bindings.
    auto add = [&, base = base, a = a](int32_t px, float s) {
      addRGB(a[px - tile.x0], F4(s) * colour * (F4::fromRGBA8(base[px]) * F4(kInv255)));
    };
    // cosine holds the powers by now, so it is passed as the power argument.
    x = avx2 ? addSpecularAvx2(row, tile.x0, tile.x0, tile.x1, cosine, normalisation, color) : tile.x0;
    for (; x + 4 <= tile.x1; x += 4) {
      const F4 inv(kInv255);
      const F4 mR = F4(_mm_set_ps(mat[x + 3].r, mat[x + 2].r, mat[x + 1].r, mat[x].r)) * inv;
      const F4 mG = F4(_mm_set_ps(mat[x + 3].g, mat[x + 2].g, mat[x + 1].g, mat[x].g)) * inv;
      const F4 mB = F4(_mm_set_ps(mat[x + 3].b, mat[x + 2].b, mat[x + 1].b, mat[x].b)) * inv;
      float s[4];
      const F4 power(_mm_loadu_ps(cosine + x)), norm(_mm_loadu_ps(normalisation + x));
      _mm_storeu_ps(s, specularStrength(mR, mG, mB, power, norm).v);
      for (int32_t lane = 0; lane < 4; ++lane) add(x + lane, s[lane]);
    }
    for (; x < tile.x1; ++x) {
      const RGBA8 m = mat[x];
      add(x, specularStrength(float(m.r) * kInv255, float(m.g) * kInv255, float(m.b) * kInv255, cosine[x],
                              normalisation[x]));
    }
  }
}

}  // namespace vexel::gui
