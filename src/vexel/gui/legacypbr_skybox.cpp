// The skybox reflection: the view vector reflected about the normal, sampled from the
// skybox pyramid at a blur level from roughness and curvature; four pixels per SSE2
// register, eight per AVX2 register for the positions and levels and two per register
// for the samples, with the same operations in the same order.
#include <immintrin.h>

#include <algorithm>
#include <cmath>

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

// Where the view vector reflected about the normal meets the skybox, in level-0 texels.
template <typename T>
void reflectionPosition(T vx, T vy, T vz, T nx, T ny, T nz, float uScale, float vScale, T& u, T& t) {
  // The mirror formula v - 2 (v . n) n holds for a unit normal. The z part of the result isn't
  // needed, as the position comes from x and y alone. A view and a normal of (0, 0, 1) leave rx =
  // ry = 0, the middle of the skybox.
  const T vn2 = T(2.0f) * (vx * nx + vy * ny + vz * nz);
  const T rx = vx - vn2 * nx, ry = vy - vn2 * ny;
  // Maps -1 .. 1 to texel centres, with x mirrored and y not. With uScale = width - 1 = 255, rx =
  // 1 gives u = 0.5, the centre of the first texel, and rx = -1 gives 255.5, the centre of the
  // last.
  u = (T(0.5f) - rx * T(0.5f)) * T(uScale) + T(0.5f);
  t = (T(0.5f) + ry * T(0.5f)) * T(vScale) + T(0.5f);
}

}  // namespace

// The pass owns the pyramid that setSkybox created, so it goes with the pass.
PassSkyboxReflections::~PassSkyboxReflections() { destroyObject(skybox); }

// Destroys the old pyramid before the new one is ready, so no render may run meanwhile, as render
// reads skybox without a lock. image must not be null, since its size is read here.
void PassSkyboxReflections::setSkybox(OwnedImage<RGBA8>* image) {
  destroyObject(skybox);
  skybox = createObject<Mipmap<RGBA8>>();
  skybox->size(12, image->width, image->height);
  // Level 0 must hold the new picture before rebuildLevels runs, because the smaller levels are
  // filtered from it.
  skybox->replaceLevel0(image);
  skybox->rebuildLevels(graphics::MipmapFilter::box);
}


namespace {

// Bilinear sample of a skybox level at a position in level-0 texels.
inline __attribute__((always_inline)) F4 skyboxSample(const Mipmap<RGBA8>& sky, int32_t level, float u, float v) {
  const OwnedImage<RGBA8>& image = sky.level(level);
  // The scale takes a level-0 position to this level, and the -0.5 moves from texel edges to
  // centres. At a scale of 0.5, u = 3 gives 1.0, exactly texel 1, which covers level-0 texels 2
  // and 3.
  const float s = kLevelScale[level];
  return bilinearF4(image, bilinearAxisAt(u * s - 0.5f, image.width), bilinearAxisAt(v * s - 0.5f, image.height));
}

// The bilinear taps of four pixels, each on its own skybox level, worked out together:
// lane by lane the axes of skyboxSample.
struct SkyTaps {
  // Filled in by the caller before locate, which reads it to choose each lane's scale and size;
  // sample reads it again.
  int32_t level[4];
  BilinearAxis columns[4], rows[4];

  void locate(const Mipmap<RGBA8>& sky, F4 u, F4 v) {
    float scale[4], lastColumn[4], lastRow[4];
    for (int32_t lane = 0; lane < 4; ++lane) {
      const OwnedImage<RGBA8>& image = sky.level(level[lane]);
      scale[lane] = kLevelScale[level[lane]];
      lastColumn[lane] = float(image.width - 1);
      lastRow[lane] = float(image.height - 1);
    }
    const F4 s(_mm_loadu_ps(scale));
    axes(u * s - F4(0.5f), F4(_mm_loadu_ps(lastColumn)), columns);
    axes(v * s - F4(0.5f), F4(_mm_loadu_ps(lastRow)), rows);
  }

  F4 sample(const Mipmap<RGBA8>& sky, int32_t lane) const {
    return bilinearF4(sky.level(level[lane]), columns[lane], rows[lane]);
  }

 private:
  // bilinearAxisAt on four lanes; positions are finite and below 2^31 here.
  static void axes(F4 f, F4 last, BilinearAxis out[4]) {
    // Clamping at 0 first makes the truncation below equal to floor. A position of -0.3 becomes 0:
    // texel 0, with weight 0 for its neighbour.
    f = maxOf(F4(0.0f), f);
    const __m128 whole = _mm_cvtepi32_ps(_mm_cvttps_epi32(f.v));
    // Both indices stop at the last texel, so past the edge the two taps are the same one and the
    // weight has no effect. With last = 7, f = 7.4 gives taps 7 and 7.
    const __m128 i0 = _mm_min_ps(whole, last.v);
    const __m128 i1 = _mm_min_ps(_mm_add_ps(i0, _mm_set1_ps(1.0f)), last.v);
    int32_t first[4], second[4];
    float weight[4];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(first), _mm_cvttps_epi32(i0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(second), _mm_cvttps_epi32(i1));
    // Measured from the unclamped whole number to keep the weight within 0 .. 1: f = 9.25 with
    // last = 7 gives 0.25, where i0 would give 2.25.
    _mm_storeu_ps(weight, _mm_sub_ps(f.v, whole));
    for (int32_t lane = 0; lane < 4; ++lane) out[lane] = {first[lane], second[lane], weight[lane]};
  }
};


// What the eight-pixel path reads of every skybox level, looked up by level index.
struct SkyLevels {
  // The size of the two registers of eight that lookup reads. render takes the eight-pixel path
  // only up to this many levels.
  static constexpr int32_t kMaxLevels = 16;
  // Entries from levelCount() on stay unset here, so an index must be a real level. The float
  // tables below are zeroed because lookup loads all 16 entries whatever the indices are.
  const uint8_t* pixels[kMaxLevels];
  int64_t pitch[kMaxLevels];
  float scale[kMaxLevels] = {}, lastColumn[kMaxLevels] = {}, lastRow[kMaxLevels] = {};

  // table[l] for eight level indices below 16: two in-register lookups of eight entries.
  __attribute__((target("avx2"))) static __m256 lookup(const float* table, __m256i l) {
    // The permute uses just the low three bits of an index, so l = 10 picks entry 2 of either
    // half, table[2] and table[10]; the comparison with 7 then takes the high one.
    const __m256 low = _mm256_permutevar8x32_ps(_mm256_loadu_ps(table), l);
    const __m256 high = _mm256_permutevar8x32_ps(_mm256_loadu_ps(table + 8), l);
    return _mm256_blendv_ps(low, high, _mm256_castsi256_ps(_mm256_cmpgt_epi32(l, _mm256_set1_epi32(7))));
  }

  explicit SkyLevels(const Mipmap<RGBA8>& sky) {
    for (int32_t l = 0; l < sky.levelCount() && l < kMaxLevels; ++l) {
      const OwnedImage<RGBA8>& image = sky.level(l);
      pixels[l] = reinterpret_cast<const uint8_t*>(image.row(0));
      pitch[l] = image.pitch;
      scale[l] = kLevelScale[l];
      lastColumn[l] = float(image.width - 1);
      lastRow[l] = float(image.height - 1);
    }
  }
};

// The bilinear taps of eight pixels on their levels: SkyTaps::locate on eight lanes.
struct SkyTaps8 {
  // Levels and tap indices are stored to memory because samplePair forms its texel addresses one
  // by one; the weights stay in registers.
  int32_t level[8], column0[8], column1[8], row0[8], row1[8];
  __m256 tx, ty;

  __attribute__((target("avx2"))) void locate(const SkyLevels& levels, __m256i l, __m256 u, __m256 v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(level), l);
    const __m256 s = SkyLevels::lookup(levels.scale, l);
    axes(_mm256_sub_ps(_mm256_mul_ps(u, s), _mm256_set1_ps(0.5f)), SkyLevels::lookup(levels.lastColumn, l), column0,
         column1, tx);
    axes(_mm256_sub_ps(_mm256_mul_ps(v, s), _mm256_set1_ps(0.5f)), SkyLevels::lookup(levels.lastRow, l), row0, row1,
         ty);
  }

  // The bilinear samples of pixels j and j + 1 in the two halves.
  __attribute__((target("avx2"))) __m256 samplePair(const SkyLevels& levels, int32_t j, __m256i pairLanes) const {
    // Each register holds one tap of both pixels, j in its low four bytes and j + 1 in the next
    // four, so that widening to 32 bits puts one pixel in each half.
    __m128i words[4];  // p00, p10, p01, p11 of both pixels
    for (int32_t p = 0; p < 2; ++p) {
      const int32_t lane = j + p, l = level[lane];
      const uint8_t* upper = levels.pixels[l] + int64_t(row0[lane]) * levels.pitch[l];
      const uint8_t* lower = levels.pixels[l] + int64_t(row1[lane]) * levels.pitch[l];
      const int32_t taps[4] = {load32(upper + 4 * column0[lane]), load32(upper + 4 * column1[lane]),
                               load32(lower + 4 * column0[lane]), load32(lower + 4 * column1[lane])};
      // Pixel j has to come first: it sets the whole register, and the insert for j + 1 then adds
      // to it.
      for (int32_t k = 0; k < 4; ++k)
        words[k] = p == 0 ? _mm_cvtsi32_si128(taps[k]) : _mm_insert_epi32(words[k], taps[k], 1);
    }
    auto texels = [&](int32_t k) __attribute__((target("avx2"))) {
      return _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(words[k]));
    };
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 wx = _mm256_permutevar8x32_ps(tx, pairLanes), wy = _mm256_permutevar8x32_ps(ty, pairLanes);
    const __m256 ux = _mm256_sub_ps(one, wx), uy = _mm256_sub_ps(one, wy);
    return _mm256_add_ps(
        _mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(ux, texels(0)), _mm256_mul_ps(wx, texels(1))), uy),
        _mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(ux, texels(2)), _mm256_mul_ps(wx, texels(3))), wy));
  }

 private:
  static int32_t load32(const uint8_t* p) {
    int32_t v;
    __builtin_memcpy(&v, p, 4);
    return v;
  }

  __attribute__((target("avx2"))) static void axes(__m256 f, __m256 last, int32_t* first, int32_t* second,
                                                   __m256& weight) {
    // With f as the first operand, a NaN position becomes 0 too, as max returns its second operand
    // then.
    f = _mm256_max_ps(f, _mm256_setzero_ps());
    const __m256 whole = _mm256_cvtepi32_ps(_mm256_cvttps_epi32(f));
    const __m256 i0 = _mm256_min_ps(whole, last);
    const __m256 i1 = _mm256_min_ps(_mm256_add_ps(i0, _mm256_set1_ps(1.0f)), last);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(first), _mm256_cvttps_epi32(i0));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(second), _mm256_cvttps_epi32(i1));
    weight = _mm256_sub_ps(f, whole);
  }
};

// Everything of a skybox render that the eight-pixel path needs besides the row.
struct SkyReflection {
  // A reference, so the tables must outlive this object; render declares them just before it.
  const SkyLevels& levels;
  int32_t lastLevel;
  float texels, width, height, uScale, vScale, strength;
};

// The reflections of pixels x .. x1 - 1 in steps of eight; returns the first left over.
__attribute__((target("avx2"))) int32_t reflectAvx2(const SkyReflection& c, const LitRow& row, int32_t tileX0,
                                                    int32_t x, int32_t x1, int32_t y) {
  const __m256 half = _mm256_set1_ps(0.5f), inv = _mm256_set1_ps(kInv255);
  for (; x + 8 <= x1; x += 8) {
    const __m256i words = pixels8(row.material + x);
    const __m256i metal = channel8<1>(words);
    // Metal-free pixels reflect nothing.
    if (_mm256_testz_si256(metal, metal)) continue;
    // The normal, curvature and light rows start at the tile, the material and base rows at the
    // image, hence i for the first three and x for the others.
    const int32_t i = x - tileX0;
    const Lanes8 v = viewVector8(x, y, c.width, c.height), n = normals8(row.normal + i);
    const __m256 vn2 = _mm256_mul_ps(
        _mm256_set1_ps(2.0f),
        _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(v.x, n.x), _mm256_mul_ps(v.y, n.y)), _mm256_mul_ps(v.z, n.z)));
    const __m256 rx = _mm256_sub_ps(v.x, _mm256_mul_ps(vn2, n.x)), ry = _mm256_sub_ps(v.y, _mm256_mul_ps(vn2, n.y));
    const __m256 u = _mm256_add_ps(
        _mm256_mul_ps(_mm256_sub_ps(half, _mm256_mul_ps(rx, half)), _mm256_set1_ps(c.uScale)), half);
    const __m256 t = _mm256_add_ps(
        _mm256_mul_ps(_mm256_add_ps(half, _mm256_mul_ps(ry, half)), _mm256_set1_ps(c.vScale)), half);
    const __m256 blur =
        skyboxBlurLevel8(channelFloat8<0>(words), c.texels, _mm256_loadu_ps(row.curvature + i));
    // The blur level is at least 0 and small, where truncation needs no saturation.
    const __m256i whole = _mm256_cvttps_epi32(blur);
    const __m256 fraction = _mm256_sub_ps(blur, _mm256_cvtepi32_ps(whole));
    const __m256i last = _mm256_set1_epi32(c.lastLevel), zero = _mm256_setzero_si256();
    // Near is the whole level and far the next, both limited to the last one. With lastLevel = 5,
    // a blur of 2.25 gives levels 2 and 3 mixed 3 to 1; 6.5 gives 5 and 5, so the mix changes
    // nothing.
    const __m256i nearLevel = _mm256_min_epi32(_mm256_max_epi32(whole, zero), last);
    const __m256i below = _mm256_cmpgt_epi32(zero, whole);
    const __m256i farLevel =
        _mm256_min_epi32(_mm256_andnot_si256(below, _mm256_add_epi32(whole, _mm256_set1_epi32(1))), last);
    SkyTaps8 near, far;
    near.locate(c.levels, nearLevel, u, t);
    far.locate(c.levels, farLevel, u, t);
    const __m256 weight = _mm256_mul_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(metal), inv), _mm256_set1_ps(c.strength));
    const __m256 blended = _mm256_cmp_ps(fraction, _mm256_setzero_ps(), _CMP_NEQ_UQ);
    const __m256 reflects = _mm256_castsi256_ps(_mm256_cmpgt_epi32(metal, zero));
    for (int32_t j = 0; j < 8; j += 2) {
      // For j = 2 the indices are 2, 2, 2, 2, 3, 3, 3, 3: one value per pixel, spread over its
      // four channels.
      const __m256i pairLanes = _mm256_setr_epi32(j, j, j, j, j + 1, j + 1, j + 1, j + 1);
      const __m256 f = _mm256_permutevar8x32_ps(fraction, pairLanes);
      const __m256 nearSample = near.samplePair(c.levels, j, pairLanes);
      const __m256 mixed = _mm256_add_ps(_mm256_mul_ps(f, far.samplePair(c.levels, j, pairLanes)),
                                         _mm256_mul_ps(_mm256_sub_ps(_mm256_set1_ps(1.0f), f), nearSample));
      const __m256 sample = _mm256_blendv_ps(nearSample, mixed, _mm256_permutevar8x32_ps(blended, pairLanes));
      const __m128i base = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row.base + x + j));
      const __m256 colour = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(base)), inv);
      float* out = &row.light[i + j].r;
      const __m256 old = _mm256_loadu_ps(out);
      const __m256 lit = _mm256_add_ps(
          old, _mm256_mul_ps(_mm256_mul_ps(_mm256_permutevar8x32_ps(weight, pairLanes), colour), sample));
      // Pixels without metal in a mixed group keep their old bits. Unlike in addLights8, the
      // fourth channel is added to as well.
      _mm256_storeu_ps(out, _mm256_blendv_ps(old, lit, _mm256_permutevar8x32_ps(reflects, pairLanes)));
    }
  }
  return x;
}

}  // namespace

// Adds to the light already in the accumulator, and leaves it alone without a skybox. Each row
// goes through the eight-, four- and one-pixel loops, each starting where the last stopped: 23
// pixels with AVX2 are 16 + 4 + 3.
void PassSkyboxReflections::render(int32_t worker, const IntRect& tile, const CompositorPassContext& context) const {
  if (tile.empty() || !skybox || skybox->levelCount() == 0) return;
  const Mipmap<RGBA8>& sky = *skybox;
  const int32_t lastLevel = sky.levelCount() - 1;
  const int32_t sw = sky.level(0).width, sh = sky.level(0).height;
  // The product is formed in 64 bits: a 65536 x 65536 skybox has 2^32 texels, too many for
  // int32_t.
  const float texels = float(int64_t(sw) * sh);
  const OwnedImage<RGBA8>& diffuse = context.diffuse->level(0);
  const float width = float(diffuse.width), height = float(diffuse.height);
  // This 1/255 belongs to the skybox samples, which stay in 0 .. 255 through the blending; the
  // metal and base bytes get their own.
  const float strength = amount * kInv255;
  const float uScale = float(sw - 1), vScale = float(sh - 1);
  // Adds the reflection of pixel x given its skybox position.
  auto reflect = [&](const RGBA8* base, const RGBA8* mat, const Lf* k, RGBAf* a, int32_t x, float u,
                     float t) __attribute__((always_inline)) {
    const RGBA8 m = mat[x];
    const int32_t i = x - tile.x0;
    const float blur = skyboxBlurLevel(m.r, texels, k[i]);
    const int32_t whole = saturateToInt32(blur);
    const float fraction = blur - float(whole);
    const int32_t l0 = std::clamp(whole, 0, lastLevel);
    F4 sample = skyboxSample(sky, l0, u, t);
    // A whole blur level needs one sample; the second level is read only when it has a share.
    if (fraction != 0.0f) {
      const int32_t l1 = std::min(whole < 0 ? 0 : whole + 1, lastLevel);
      sample = F4::splat(fraction) * skyboxSample(sky, l1, u, t) + F4::splat(1.0f - fraction) * sample;
    }
    const F4 w = F4::splat(float(m.g) * kInv255 * strength);
    RGBAf& out = a[i];
    (F4::load(out) + w * (F4::fromRGBA8(base[x]) * F4::splat(kInv255)) * sample).store(out);
  };
  const bool avx2 = cpu::simdLevel() == cpu::SimdLevel::Avx2 && sky.levelCount() <= SkyLevels::kMaxLevels;
  const SkyLevels levels(sky);
  const SkyReflection eight{levels, lastLevel, texels, width, height, uScale, vScale, strength};
  for (int32_t y = tile.y0; y < tile.y1; ++y) {
    const LitRow row = litRow(context, worker, tile, y);
    const auto [base, mat, n, k, a] = row;
    int32_t x = avx2 ? reflectAvx2(eight, row, tile.x0, tile.x0, tile.x1, y) : tile.x0;
    for (; x + 4 <= tile.x1; x += 4) {
      // Metal-free pixels reflect nothing.
      if ((mat[x].g | mat[x + 1].g | mat[x + 2].g | mat[x + 3].g) == 0) continue;
      const int32_t i = x - tile.x0;
      F4 vx, vy, vz, u, t;
      viewVector(fourColumns(x), y, width, height, vx, vy, vz);
      // _mm_set_ps takes the highest lane first, so pixel i + 3 leads and pixel i ends up in lane
      // 0.
      reflectionPosition(vx, vy, vz, F4(_mm_set_ps(n[i + 3].r, n[i + 2].r, n[i + 1].r, n[i].r)),
                         F4(_mm_set_ps(n[i + 3].g, n[i + 2].g, n[i + 1].g, n[i].g)),
                         F4(_mm_set_ps(n[i + 3].b, n[i + 2].b, n[i + 1].b, n[i].b)), uScale, vScale, u, t);
      const F4 rough(_mm_set_ps(mat[x + 3].r, mat[x + 2].r, mat[x + 1].r, mat[x].r));
      const F4 blur(skyboxBlurLevel4(rough.v, texels, _mm_loadu_ps(k + i)));
      // The blur level is at least 0 and small, where truncation needs no saturation.
      const __m128i whole = _mm_cvttps_epi32(blur.v);
      int32_t wholes[4];
      float fractions[4];
      _mm_storeu_si128(reinterpret_cast<__m128i*>(wholes), whole);
      _mm_storeu_ps(fractions, (blur - F4(_mm_cvtepi32_ps(whole))).v);
      SkyTaps near, far;
      for (int32_t lane = 0; lane < 4; ++lane) {
        near.level[lane] = std::clamp(wholes[lane], 0, lastLevel);
        far.level[lane] = std::min(wholes[lane] < 0 ? 0 : wholes[lane] + 1, lastLevel);
      }
      near.locate(sky, u, t);
      far.locate(sky, u, t);
      for (int32_t lane = 0; lane < 4; ++lane) {
        const RGBA8 m = mat[x + lane];
        // The group test above lets mixed groups through, so pixels without metal are dropped here
        // and their light stays untouched.
        if (m.g == 0) continue;
        F4 sample = near.sample(sky, lane);
        if (fractions[lane] != 0.0f)
          sample = F4(fractions[lane]) * far.sample(sky, lane) + F4(1.0f - fractions[lane]) * sample;
        const F4 w(float(m.g) * kInv255 * strength);
        RGBAf& out = a[i + lane];
        (F4::load(out) + w * (F4::fromRGBA8(base[x + lane]) * F4(kInv255)) * sample).store(out);
      }
    }
    for (; x < tile.x1; ++x) {
      if (mat[x].g == 0) continue;
      const int32_t i = x - tile.x0;
      float vx, vy, vz, u, t;
      viewVector(float(x), y, width, height, vx, vy, vz);
      reflectionPosition(vx, vy, vz, n[i].r, n[i].g, n[i].b, uScale, vScale, u, t);
      reflect(base, mat, k, a, x, u, t);
    }
  }
}


}  // namespace vexel::gui
