// The emissive glow: five coarse levels of the diffuse pyramid, sampled over a tile from
// row caches, one pixel at a time on SSE2 or two at a time on AVX2 with the same steps.
#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "vexel/core/cpu.h"
#include "vexel/core/object.h"
#include "vexel/gui/emissivedither_table.h"
#include "vexel/gui/legacypbr.h"
#include "vexel/gui/pbrsampling.h"
#include "vexel/gui/pbrsimd.h"

namespace vexel::gui {

using namespace pbr;

namespace {

// The Catmull-Rom cubic of Mipmap::sampleCubic, term for term, on four channels at once;
// t2 = t x t and t3 = t2 x t.
inline __attribute__((always_inline)) F4 catmullRom4(F4 p0, F4 p1, F4 p2, F4 p3, F4 tv, F4 t2, F4 t3) {
  const F4 half = F4::splat(0.5f), two = F4::splat(2.0f), twoHalf = F4::splat(2.5f), oneHalf = F4::splat(1.5f);
  return p1 + tv * (p2 - p0) * half + t2 * (p0 - twoHalf * p1 + two * p2 - half * p3) +
         t3 * (oneHalf * p1 - half * p0 - oneHalf * p2 + half * p3);
}

inline __attribute__((always_inline)) F4 catmullRom4(F4 p0, F4 p1, F4 p2, F4 p3, float t) {
  const F4 tv = F4::splat(t), t2 = tv * tv;
  return catmullRom4(p0, p1, p2, p3, tv, t2, t2 * tv);
}

// The four taps and the weight of a cubic sample along one axis, as Mipmap::sampleCubic
// takes them: position p in level-0 pixels, taps clamped to the level.
struct CubicAxis {
  int32_t taps[4];
  float t;
};

CubicAxis cubicAxis(float p, float scale, int32_t size) {
  const float u = p * scale - 0.5f;
  const float positions[4] = {u - 1.0f, u, u + 1.0f, u + 2.0f};
  CubicAxis axis;
  for (int32_t k = 0; k < 4; ++k) axis.taps[k] = std::clamp(saturateToInt32(positions[k]), 0, size - 1);
  axis.t = positions[2] - std::trunc(positions[2]);
  return axis;
}

// One tile row of a bilinear level: the two cached rows it blends, indexed by x - x0.
struct BilinearRow {
  const F4* upper;
  const F4* lower;
  float t;
};

// One tile row of a bicubic level: the four cached rows it blends.
struct CubicRow {
  const F4* taps[4];
  float t;
};

// The texels of one source row that a tile's columns read, as floats, converted once.
constexpr int32_t kMaxSpan = 72;

inline void convertTexels(const RGBA8* row, int32_t count, F4* out) {
  for (int32_t i = 0; i < count; ++i) out[i] = F4::fromRGBA8(row[i]);
}

// Texels a and b in the low and high halves.
__attribute__((target("avx2"))) inline __m256 texelPair(const F4& a, const F4& b) {
  return _mm256_insertf128_ps(_mm256_castps128_ps256(a.v), b.v, 1);
}

__attribute__((target("avx2"))) inline __m256 weightPair(float a, float b) {
  return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_set1_ps(a)), _mm_set1_ps(b), 1);
}

// catmullRom4 on two pixels per register, term for term.
__attribute__((target("avx2"))) inline __m256 catmullRom8(__m256 p0, __m256 p1, __m256 p2, __m256 p3, __m256 tv,
                                                          __m256 t2, __m256 t3) {
  const __m256 half = _mm256_set1_ps(0.5f), two = _mm256_set1_ps(2.0f), twoHalf = _mm256_set1_ps(2.5f),
               oneHalf = _mm256_set1_ps(1.5f);
  const __m256 slope = _mm256_mul_ps(_mm256_mul_ps(tv, _mm256_sub_ps(p2, p0)), half);
  const __m256 bend =
      _mm256_sub_ps(_mm256_add_ps(_mm256_sub_ps(p0, _mm256_mul_ps(twoHalf, p1)), _mm256_mul_ps(two, p2)),
                    _mm256_mul_ps(half, p3));
  const __m256 twist = _mm256_add_ps(
      _mm256_sub_ps(_mm256_sub_ps(_mm256_mul_ps(oneHalf, p1), _mm256_mul_ps(half, p0)), _mm256_mul_ps(oneHalf, p2)),
      _mm256_mul_ps(half, p3));
  return _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(p1, slope), _mm256_mul_ps(t2, bend)), _mm256_mul_ps(t3, twist));
}

// One source row's horizontal bilinear blends: out[c] = (1 - t) texel(i0) + t texel(i1).
void blendAcross(const F4* texels, const BilinearAxis* columns, int32_t count, F4* out) {
  for (int32_t c = 0; c < count; ++c) {
    const BilinearAxis& ax = columns[c];
    out[c] = F4(1.0f - ax.t) * texels[ax.i0] + F4(ax.t) * texels[ax.i1];
  }
}

__attribute__((target("avx2"))) void blendAcrossAvx2(const F4* texels, const BilinearAxis* columns, int32_t count,
                                                     F4* out) {
  int32_t c = 0;
  for (; c + 2 <= count; c += 2) {
    const BilinearAxis &a = columns[c], &b = columns[c + 1];
    const __m256 blend =
        _mm256_add_ps(_mm256_mul_ps(weightPair(1.0f - a.t, 1.0f - b.t), texelPair(texels[a.i0], texels[b.i0])),
                      _mm256_mul_ps(weightPair(a.t, b.t), texelPair(texels[a.i1], texels[b.i1])));
    _mm256_storeu_ps(reinterpret_cast<float*>(out + c), blend);
  }
  blendAcross(texels, columns + c, count - c, out + c);
}

// Bilinear samples of one level over a tile: the horizontal blend of every source row the
// tile touches is done once, so each pixel only blends down its column. Equal to
// bilinearF4 at every pixel.
class BilinearTileSampler {
 public:
  static constexpr int32_t kMaxWidth = 64, kMaxHeight = 64, kMaxRows = 40;

  // False when the tile is too large for the row cache.
  bool prepare(const OwnedImage<RGBA8>& image, float scale, const IntRect& tile) {
    if (tile.width() > kMaxWidth || tile.height() > kMaxHeight) return false;
    y0_ = tile.y0;
    for (int32_t y = tile.y0; y < tile.y1; ++y) rows_[y - y0_] = bilinearAxis(y, scale, image.height);
    firstRow_ = rows_[0].i0;
    const int32_t rowCount = rows_[tile.height() - 1].i1 - firstRow_ + 1;
    if (rowCount > kMaxRows) return false;
    // Column taps relative to the first texel the tile reads.
    BilinearAxis columns[kMaxWidth];
    for (int32_t x = tile.x0; x < tile.x1; ++x) columns[x - tile.x0] = bilinearAxis(x, scale, image.width);
    const int32_t first = columns[0].i0, span = columns[tile.width() - 1].i1 - first + 1;
    if (span > kMaxSpan) return false;
    for (int32_t c = 0; c < tile.width(); ++c) {
      columns[c].i0 -= first;
      columns[c].i1 -= first;
    }
    const auto blend = cpu::simdLevel() == cpu::SimdLevel::Avx2 ? blendAcrossAvx2 : blendAcross;
    for (int32_t r = 0; r < rowCount; ++r) {
      F4 texels[kMaxSpan];
      convertTexels(image.row(firstRow_ + r) + first, span, texels);
      blend(texels, columns, tile.width(), across_[r]);
    }
    return true;
  }

  BilinearRow row(int32_t y) const {
    const BilinearAxis& ay = rows_[y - y0_];
    return {across_[ay.i0 - firstRow_], across_[ay.i1 - firstRow_], ay.t};
  }

 private:
  int32_t y0_ = 0, firstRow_ = 0;
  BilinearAxis rows_[kMaxHeight];
  F4 across_[kMaxRows][kMaxWidth];
};

// One source row's horizontal cubic blends.
void cubicAcross(const F4* texels, const CubicAxis* columns, int32_t count, F4* out) {
  for (int32_t c = 0; c < count; ++c) {
    const CubicAxis& ax = columns[c];
    out[c] = catmullRom4(texels[ax.taps[0]], texels[ax.taps[1]], texels[ax.taps[2]], texels[ax.taps[3]], ax.t);
  }
}

__attribute__((target("avx2"))) void cubicAcrossAvx2(const F4* texels, const CubicAxis* columns, int32_t count,
                                                     F4* out) {
  int32_t c = 0;
  for (; c + 2 <= count; c += 2) {
    const CubicAxis &a = columns[c], &b = columns[c + 1];
    __m256 p[4];
    for (int32_t k = 0; k < 4; ++k) p[k] = texelPair(texels[a.taps[k]], texels[b.taps[k]]);
    const __m256 tv = weightPair(a.t, b.t), t2 = _mm256_mul_ps(tv, tv);
    _mm256_storeu_ps(reinterpret_cast<float*>(out + c),
                     catmullRom8(p[0], p[1], p[2], p[3], tv, t2, _mm256_mul_ps(t2, tv)));
  }
  cubicAcross(texels, columns + c, count - c, out + c);
}

// Bicubic samples of one level over a tile, cached the same way. Equal to
// Mipmap::sampleCubic at every pixel.
class CubicTileSampler {
 public:
  static constexpr int32_t kMaxWidth = 64, kMaxHeight = 64, kMaxRows = 16;

  // False when the tile is too large for the row cache.
  bool prepare(const Mipmap<RGBA8>& pyramid, int32_t requestedLevel, const IntRect& tile) {
    if (tile.width() > kMaxWidth || tile.height() > kMaxHeight) return false;
    const int32_t n = std::clamp(requestedLevel, 0, pyramid.levelCount() - 1);
    const OwnedImage<RGBA8>& image = pyramid.level(n);
    const float scale = kLevelScale[n];
    y0_ = tile.y0;
    for (int32_t y = tile.y0; y < tile.y1; ++y) rows_[y - y0_] = cubicAxis(float(y) + 0.5f, scale, image.height);
    firstRow_ = rows_[0].taps[0];
    const int32_t rowCount = rows_[tile.height() - 1].taps[3] - firstRow_ + 1;
    if (rowCount > kMaxRows) return false;
    // Column taps relative to the first texel the tile reads.
    CubicAxis columns[kMaxWidth];
    for (int32_t x = tile.x0; x < tile.x1; ++x) columns[x - tile.x0] = cubicAxis(float(x) + 0.5f, scale, image.width);
    const int32_t first = columns[0].taps[0], span = columns[tile.width() - 1].taps[3] - first + 1;
    if (span > kMaxSpan) return false;
    for (int32_t c = 0; c < tile.width(); ++c)
      for (int32_t& tap : columns[c].taps) tap -= first;
    const auto blend = cpu::simdLevel() == cpu::SimdLevel::Avx2 ? cubicAcrossAvx2 : cubicAcross;
    for (int32_t r = 0; r < rowCount; ++r) {
      F4 texels[kMaxSpan];
      convertTexels(image.row(firstRow_ + r) + first, span, texels);
      blend(texels, columns, tile.width(), across_[r]);
    }
    return true;
  }

  CubicRow row(int32_t y) const {
    const CubicAxis& ay = rows_[y - y0_];
    CubicRow r;
    for (int32_t k = 0; k < 4; ++k) r.taps[k] = across_[ay.taps[k] - firstRow_];
    r.t = ay.t;
    return r;
  }

 private:
  int32_t y0_ = 0, firstRow_ = 0;
  CubicAxis rows_[kMaxHeight];
  F4 across_[kMaxRows][kMaxWidth];
};

constexpr float kGlow = 0.00134f;

// Everything one tile row of the glow reads, worked out once for the row.
struct GlowRow {
  BilinearRow fine[3];
  CubicRow coarse[2];
  float dither[16];  // the dither factor of columns x with x mod 16 = index
  int32_t x0;
};

// The glow of pixel i of the row, added to out.
inline __attribute__((always_inline)) void addGlow(const GlowRow& g, int32_t i, RGBAf& out) {
  F4 sum = F4::zero();
  for (const BilinearRow& b : g.fine) sum += b.upper[i] * F4(1.0f - b.t) + b.lower[i] * F4(b.t);
  F4 cubic[2];
  for (int32_t l = 0; l < 2; ++l) {
    const CubicRow& c = g.coarse[l];
    cubic[l] = clampF4(catmullRom4(c.taps[0][i], c.taps[1][i], c.taps[2][i], c.taps[3][i], c.t), 0.0f, 65535.0f);
  }
  const F4 d(g.dither[(g.x0 + i) & 15]);
  (F4::load(out) + F4(kGlow) * (sum + cubic[0] + d * cubic[1])).store(out);
}

void addGlowRow(const GlowRow& g, int32_t count, RGBAf* out) {
  for (int32_t i = 0; i < count; ++i) addGlow(g, i, out[i]);
}

// Two pixels in the two halves of each register, lane by lane the arithmetic of addGlow.
__attribute__((target("avx2"))) inline __m256 both(float v) { return _mm256_set1_ps(v); }

__attribute__((target("avx2"))) inline __m256 twoPixels(const F4* p) {
  return _mm256_loadu_ps(reinterpret_cast<const float*>(p));
}

__attribute__((target("avx2"))) void addGlowRowAvx2(const GlowRow& g, int32_t count, RGBAf* out) {
  __m256 fineU[3], fineT[3], tv[2], t2[2], t3[2];
  for (int32_t l = 0; l < 3; ++l) {
    fineU[l] = both(1.0f - g.fine[l].t);
    fineT[l] = both(g.fine[l].t);
  }
  for (int32_t l = 0; l < 2; ++l) {
    tv[l] = both(g.coarse[l].t);
    t2[l] = _mm256_mul_ps(tv[l], tv[l]);
    t3[l] = _mm256_mul_ps(t2[l], tv[l]);
  }
  int32_t i = 0;
  for (; i + 2 <= count; i += 2) {
    __m256 sum = _mm256_setzero_ps();
    for (int32_t l = 0; l < 3; ++l)
      sum = _mm256_add_ps(sum, _mm256_add_ps(_mm256_mul_ps(twoPixels(g.fine[l].upper + i), fineU[l]),
                                             _mm256_mul_ps(twoPixels(g.fine[l].lower + i), fineT[l])));
    __m256 cubic[2];
    for (int32_t l = 0; l < 2; ++l) {
      const CubicRow& c = g.coarse[l];
      const __m256 v = catmullRom8(twoPixels(c.taps[0] + i), twoPixels(c.taps[1] + i), twoPixels(c.taps[2] + i),
                                   twoPixels(c.taps[3] + i), tv[l], t2[l], t3[l]);
      cubic[l] = _mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), both(65535.0f));
    }
    const __m256 d = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_set1_ps(g.dither[(g.x0 + i) & 15])),
                                          _mm_set1_ps(g.dither[(g.x0 + i + 1) & 15]), 1);
    float* o = &out[i].r;
    const __m256 glow = _mm256_mul_ps(
        both(kGlow), _mm256_add_ps(_mm256_add_ps(sum, cubic[0]), _mm256_mul_ps(d, cubic[1])));
    _mm256_storeu_ps(o, _mm256_add_ps(_mm256_loadu_ps(o), glow));
  }
  for (; i < count; ++i) addGlow(g, i, out[i]);
}

}  // namespace

struct PassEmissiveContribution::TileSamplers {
  BilinearTileSampler levels123[3];
  CubicTileSampler level4, level5;
};

PassEmissiveContribution::PassEmissiveContribution(int32_t workers) : CompositorPass(workers) {
  // Large per-worker caches live on the heap, not on the stacks of the workers or the host.
  samplers = static_cast<TileSamplers*>(callocOrDie(size_t(workers > 0 ? workers : 1), sizeof(TileSamplers)));
  for (int32_t w = 0; w < workers; ++w) ::new (&samplers[w]) TileSamplers();
}

PassEmissiveContribution::~PassEmissiveContribution() { std::free(samplers); }

void PassEmissiveContribution::render(int32_t worker, const IntRect& tile, const CompositorPassContext& context) const {
  if (tile.empty()) return;
  constexpr float kDitherDepth = 0.003f;
  const Mipmap<RGBA8>& diffuse = *context.diffuse;
  OwnedImage<RGBAf>& acc = context.accumulators[worker];
  const CoarseLevels<RGBA8, 3> coarse(diffuse);
  const OwnedImage<RGBA8>* const* levels = coarse.images;
  const float* scales = coarse.scales;
  TileSamplers& cache = samplers[worker];
  const bool cached = cache.levels123[0].prepare(*levels[0], scales[0], tile) &&
                      cache.levels123[1].prepare(*levels[1], scales[1], tile) &&
                      cache.levels123[2].prepare(*levels[2], scales[2], tile) &&
                      cache.level4.prepare(diffuse, 4, tile) && cache.level5.prepare(diffuse, 5, tile);
  const auto addRow = cpu::simdLevel() == cpu::SimdLevel::Avx2 ? addGlowRowAvx2 : addGlowRow;
  const F4 glow(kGlow);
  for (int32_t y = tile.y0; y < tile.y1; ++y) {
    RGBAf* a = acc.row(y - tile.y0);
    float dither[16];
    for (int32_t x = 0; x < 16; ++x)
      dither[x] = 1.0f + (float(kEmissiveDitherTable[x * 16 + (y & 15)]) - 127.5f) * kDitherDepth;
    if (cached) {
      GlowRow g;
      for (int32_t l = 0; l < 3; ++l) g.fine[l] = cache.levels123[l].row(y);
      g.coarse[0] = cache.level4.row(y);
      g.coarse[1] = cache.level5.row(y);
      std::copy_n(dither, 16, g.dither);
      g.x0 = tile.x0;
      addRow(g, tile.width(), a);
      continue;
    }
    for (int32_t x = tile.x0; x < tile.x1; ++x) {
      F4 sum = F4::zero();
      for (int32_t l = 0; l < 3; ++l)
        sum += bilinearF4(*levels[l], bilinearAxis(x, scales[l], levels[l]->width),
                          bilinearAxis(y, scales[l], levels[l]->height));
      const float px = float(x) + 0.5f, py = float(y) + 0.5f;
      const F4 c4 = F4::load(diffuse.sampleCubic(4, px, py)), c5 = F4::load(diffuse.sampleCubic(5, px, py));
      RGBAf& out = a[x - tile.x0];
      (F4::load(out) + glow * (sum + c4 + F4(dither[x & 15]) * c5)).store(out);
    }
  }
}

}  // namespace vexel::gui
