// The surface passes: normal and curvature from depth, then the ambient, oblique and
// directional lights.
#include <immintrin.h>

#include <algorithm>

#include "vexel/core/cpu.h"
#include "vexel/gui/legacypbr.h"
#include "vexel/gui/legacypbr_rows.h"
#include "vexel/gui/pbrmath.h"
#include "vexel/gui/pbrsampling.h"
#include "vexel/gui/pbrsimd.h"

namespace vexel::gui {

using namespace pbr;

namespace {

// Heights in units where the gradient weights below give the intended slope.
constexpr float kHeightScale = 1.0f / 4655.0f;

// The normal from the 3 x 3 heights h[row][column] around a pixel, for one pixel (float) or
// four (F4) with the same arithmetic.
template <typename T>
void surfaceNormal(const T h[3][3], T& nx, T& ny, T& nz) {
  const T a = T(0.03660695f), b = T(0.11811553f), flatZ = T(0.38265884f);
  const T gx = a * (h[0][2] - h[0][0]) + b * (h[1][2] - h[1][0]) + a * (h[2][2] - h[2][0]);
  const T gy = a * (h[2][0] - h[0][0]) + b * (h[2][1] - h[0][1]) + a * (h[2][2] - h[0][2]);
  const T r = T(1.0f) / squareRoot(gx * gx + gy * gy + flatZ * flatZ);
  nx = -gx * r;
  ny = gy * r;
  nz = flatZ * r;
}

float curvatureAt(const L16* up, const L16* mid, const L16* down, int32_t x) {
  const int32_t dxx = (int32_t(up[x - 1]) - 2 * up[x] + up[x + 1]) + (int32_t(mid[x - 1]) - 2 * mid[x] + mid[x + 1]) +
                      (int32_t(down[x - 1]) - 2 * down[x] + down[x + 1]);
  const int32_t dyy = (int32_t(up[x - 1]) - 2 * mid[x - 1] + down[x - 1]) + (int32_t(up[x]) - 2 * mid[x] + down[x]) +
                      (int32_t(up[x + 1]) - 2 * mid[x + 1] + down[x + 1]);
  const float cx = float(dxx) * (1.0f / 256.0f), cy = float(dyy) * (1.0f / 256.0f);
  return cx * cx + cy * cy;
}

__m128i loadFourDepths(const L16* p) {
  return _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
}

__attribute__((target("avx2"))) inline __m256i loadEightDepths(const L16* p) {
  return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// curvatureAt for columns x .. x + 3: the sums are exact in integers, whatever their order.
__m128 curvature4(const L16* up, const L16* mid, const L16* down, int32_t x) {
  const __m128i left = _mm_add_epi32(_mm_add_epi32(loadFourDepths(up + x - 1), loadFourDepths(mid + x - 1)),
                                     loadFourDepths(down + x - 1));
  const __m128i centre =
      _mm_add_epi32(_mm_add_epi32(loadFourDepths(up + x), loadFourDepths(mid + x)), loadFourDepths(down + x));
  const __m128i right = _mm_add_epi32(_mm_add_epi32(loadFourDepths(up + x + 1), loadFourDepths(mid + x + 1)),
                                      loadFourDepths(down + x + 1));
  const __m128i top = _mm_add_epi32(_mm_add_epi32(loadFourDepths(up + x - 1), loadFourDepths(up + x)),
                                    loadFourDepths(up + x + 1));
  const __m128i middle = _mm_add_epi32(_mm_add_epi32(loadFourDepths(mid + x - 1), loadFourDepths(mid + x)),
                                       loadFourDepths(mid + x + 1));
  const __m128i bottom = _mm_add_epi32(_mm_add_epi32(loadFourDepths(down + x - 1), loadFourDepths(down + x)),
                                       loadFourDepths(down + x + 1));
  const __m128i dxx = _mm_add_epi32(_mm_sub_epi32(left, _mm_add_epi32(centre, centre)), right);
  const __m128i dyy = _mm_add_epi32(_mm_sub_epi32(top, _mm_add_epi32(middle, middle)), bottom);
  const __m128 cx = _mm_mul_ps(_mm_cvtepi32_ps(dxx), _mm_set1_ps(1.0f / 256.0f));
  const __m128 cy = _mm_mul_ps(_mm_cvtepi32_ps(dyy), _mm_set1_ps(1.0f / 256.0f));
  return _mm_add_ps(_mm_mul_ps(cx, cx), _mm_mul_ps(cy, cy));
}

__attribute__((target("avx2"))) inline __m256i sum3(__m256i p, __m256i q, __m256i s) {
  return _mm256_add_epi32(_mm256_add_epi32(p, q), s);
}

// The normals and curvatures of columns x .. x1 - 1 in steps of eight: surfaceNormal and
// curvature4 on eight lanes. Returns the first column left over.
__attribute__((target("avx2"))) int32_t normalsAvx2(const L16* const rows[3], int32_t tileX0, int32_t x, int32_t x1,
                                                    RGBf* n, Lf* k) {
  const __m256 scale = _mm256_set1_ps(kHeightScale), a = _mm256_set1_ps(0.03660695f),
               b = _mm256_set1_ps(0.11811553f), flatZ = _mm256_set1_ps(0.38265884f);
  for (; x + 8 <= x1; x += 8) {
    __m256i d[3][3];
    __m256 h[3][3];
    for (int32_t j = 0; j < 3; ++j)
      for (int32_t i = 0; i < 3; ++i) {
        d[j][i] = loadEightDepths(rows[j] + x + i - 1);
        h[j][i] = _mm256_mul_ps(_mm256_cvtepi32_ps(d[j][i]), scale);
      }
    auto term = [&](__m256 weight, __m256 p, __m256 q) __attribute__((target("avx2"))) {
      return _mm256_mul_ps(weight, _mm256_sub_ps(p, q));
    };
    const __m256 gx = _mm256_add_ps(_mm256_add_ps(term(a, h[0][2], h[0][0]), term(b, h[1][2], h[1][0])),
                                    term(a, h[2][2], h[2][0]));
    const __m256 gy = _mm256_add_ps(_mm256_add_ps(term(a, h[2][0], h[0][0]), term(b, h[2][1], h[0][1])),
                                    term(a, h[2][2], h[0][2]));
    const __m256 r = _mm256_div_ps(
        _mm256_set1_ps(1.0f),
        _mm256_sqrt_ps(_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(gx, gx), _mm256_mul_ps(gy, gy)),
                                     _mm256_mul_ps(flatZ, flatZ))));
    storeNormals8(n + (x - tileX0), {_mm256_mul_ps(_mm256_xor_ps(gx, _mm256_set1_ps(-0.0f)), r), _mm256_mul_ps(gy, r),
                                     _mm256_mul_ps(flatZ, r)});
    // Curvature: exact integer sums, as curvature4.
    const __m256i left = sum3(d[0][0], d[1][0], d[2][0]), centre = sum3(d[0][1], d[1][1], d[2][1]),
                  right = sum3(d[0][2], d[1][2], d[2][2]);
    const __m256i top = sum3(d[0][0], d[0][1], d[0][2]), middle = sum3(d[1][0], d[1][1], d[1][2]),
                  bottom = sum3(d[2][0], d[2][1], d[2][2]);
    const __m256i dxx = _mm256_add_epi32(_mm256_sub_epi32(left, _mm256_add_epi32(centre, centre)), right);
    const __m256i dyy = _mm256_add_epi32(_mm256_sub_epi32(top, _mm256_add_epi32(middle, middle)), bottom);
    const __m256 cx = _mm256_mul_ps(_mm256_cvtepi32_ps(dxx), _mm256_set1_ps(1.0f / 256.0f));
    const __m256 cy = _mm256_mul_ps(_mm256_cvtepi32_ps(dyy), _mm256_set1_ps(1.0f / 256.0f));
    _mm256_storeu_ps(k + (x - tileX0), _mm256_add_ps(_mm256_mul_ps(cx, cx), _mm256_mul_ps(cy, cy)));
  }
  return x;
}

}  // namespace

void PassComputeNormal::render(int32_t worker, const IntRect& tile, const CompositorPassContext& context) const {
  if (tile.empty()) return;
  const OwnedImage<L16>& depth = context.depth->level(0);
  OwnedImage<RGBf>& normals = context.normalBuffers[worker];
  OwnedImage<Lf>& curvature = context.scalarBuffers[worker];
  const F4 scale4 = F4::splat(kHeightScale);
  const bool avx2 = cpu::simdLevel() == cpu::SimdLevel::Avx2;
  for (int32_t y = tile.y0; y < tile.y1; ++y) {
    // The depth map's border makes rows y - 1 and y + 1 and columns x - 1, x + 1 valid, and
    // its trailing samples the reads of four samples from x + 1 on.
    const L16* rows[3] = {depth.row(y - 1), depth.row(y), depth.row(y + 1)};
    RGBf* n = normals.row(y - tile.y0);
    Lf* k = curvature.row(y - tile.y0);
    int32_t x = avx2 ? normalsAvx2(rows, tile.x0, tile.x0, tile.x1, n, k) : tile.x0;
    for (; x + 4 <= tile.x1; x += 4) {
      F4 h[3][3];
      for (int32_t j = 0; j < 3; ++j)
        for (int32_t i = 0; i < 3; ++i) h[j][i] = fourL16(rows[j] + x + i - 1) * scale4;
      F4 nx, ny, nz;
      surfaceNormal(h, nx, ny, nz);
      float xs[4], ys[4], zs[4];
      _mm_storeu_ps(xs, nx.v);
      _mm_storeu_ps(ys, ny.v);
      _mm_storeu_ps(zs, nz.v);
      for (int32_t i = 0; i < 4; ++i) n[x + i - tile.x0] = {xs[i], ys[i], zs[i]};
      _mm_storeu_ps(k + (x - tile.x0), curvature4(rows[0], rows[1], rows[2], x));
    }
    for (; x < tile.x1; ++x) {
      float h[3][3];
      for (int32_t j = 0; j < 3; ++j)
        for (int32_t i = 0; i < 3; ++i) h[j][i] = float(rows[j][x + i - 1]) * kHeightScale;
      RGBf& out = n[x - tile.x0];
      surfaceNormal(h, out.r, out.g, out.b);
      k[x - tile.x0] = curvatureAt(rows[0], rows[1], rows[2], x);
    }
  }
}

namespace {

// The horizontal blends of one coarse depth level over a strip of columns, for the two
// source rows a tile row reads. Rows i0 and i0 + 1 differ in parity, so each parity keeps
// its last row, and a source row is blended once for all the tile rows that read it.
class DepthRowBlends {
 public:
  static constexpr int32_t kStrip = 64;

  void begin(const OwnedImage<L16>& level, const BilinearAxis* columns, int32_t count) {
    level_ = &level;
    avx2_ = cpu::simdLevel() == cpu::SimdLevel::Avx2;
    count_ = count;
    for (int32_t c = 0; c < count; ++c) {
      first_[c] = columns[c].i0;
      second_[c] = columns[c].i1;
      t_[c] = columns[c].t;
      u_[c] = 1.0f - columns[c].t;
    }
    cached_[0] = cached_[1] = -1;
  }

  // ((1 - tx) p(i0) + tx p(i1)) of every column on source row r.
  const float* row(int32_t r) {
    float* out = blends_[r & 1];
    if (cached_[r & 1] == r) return out;
    cached_[r & 1] = r;
    const L16* p = level_->row(r);
    int32_t c = avx2_ ? blendAvx2(p, out) : 0;
    // Samples are gathered as integers and converted together (exact for 16 bits).
    for (; c + 4 <= count_; c += 4) {
      const F4 p0(_mm_cvtepi32_ps(_mm_setr_epi32(p[first_[c]], p[first_[c + 1]], p[first_[c + 2]], p[first_[c + 3]])));
      const F4 p1(
          _mm_cvtepi32_ps(_mm_setr_epi32(p[second_[c]], p[second_[c + 1]], p[second_[c + 2]], p[second_[c + 3]])));
      _mm_storeu_ps(out + c, (F4(_mm_loadu_ps(u_ + c)) * p0 + F4(_mm_loadu_ps(t_ + c)) * p1).v);
    }
    for (; c < count_; ++c) out[c] = u_[c] * float(p[first_[c]]) + t_[c] * float(p[second_[c]]);
    return out;
  }

 private:
  // The blends of columns 0 .. count - 1 in steps of eight; returns the first left over.
  __attribute__((target("avx2"))) int32_t blendAvx2(const L16* p, float* out) const {
    int32_t c = 0;
    for (; c + 8 <= count_; c += 8) {
      auto samples = [&](const int32_t* at) __attribute__((target("avx2"))) {
        return _mm256_cvtepi32_ps(
            _mm256_setr_epi32(p[at[0]], p[at[1]], p[at[2]], p[at[3]], p[at[4]], p[at[5]], p[at[6]], p[at[7]]));
      };
      _mm256_storeu_ps(out + c, _mm256_add_ps(_mm256_mul_ps(_mm256_loadu_ps(u_ + c), samples(first_ + c)),
                                              _mm256_mul_ps(_mm256_loadu_ps(t_ + c), samples(second_ + c))));
    }
    return c;
  }

  const OwnedImage<L16>* level_ = nullptr;
  bool avx2_ = false;
  int32_t count_ = 0;
  int32_t cached_[2];
  int32_t first_[kStrip], second_[kStrip];
  float t_[kStrip], u_[kStrip];
  float blends_[2][kStrip];
};

constexpr float kOcclusionRange = 23040.0f;  // depth units below the local average at which the light is gone

// The occlusion of columns 0 .. count - 1 of a strip in steps of eight, from the row
// blends of the four levels; returns the first column left over.
__attribute__((target("avx2"))) int32_t occlusionAvx2(const float* const upper[4], const float* const lower[4],
                                                      const float ty[4], const float uy[4], const L16* d,
                                                      int32_t count, float* occlusion) {
  int32_t c = 0;
  for (; c + 8 <= count; c += 8) {
    __m256 sum = _mm256_setzero_ps();
    for (int32_t l = 0; l < 4; ++l)
      sum = _mm256_add_ps(sum, _mm256_add_ps(_mm256_mul_ps(_mm256_loadu_ps(upper[l] + c), _mm256_set1_ps(uy[l])),
                                             _mm256_mul_ps(_mm256_loadu_ps(lower[l] + c), _mm256_set1_ps(ty[l]))));
    const __m256 mean = _mm256_mul_ps(sum, _mm256_set1_ps(0.25f));
    const __m256 v = _mm256_mul_ps(
        _mm256_add_ps(_mm256_sub_ps(_mm256_cvtepi32_ps(loadEightDepths(d + c)), mean), _mm256_set1_ps(kOcclusionRange)),
        _mm256_set1_ps(1.0f / kOcclusionRange));
    _mm256_storeu_ps(occlusion + c, _mm256_min_ps(_mm256_set1_ps(1.0f), _mm256_max_ps(_mm256_setzero_ps(), v)));
  }
  return c;
}

// a += (c / 255) x (occlusion x amount), all four channels, for pixels 0 .. count - 1 in
// steps of eight, two per register; returns the first left over.
__attribute__((target("avx2"))) int32_t addAmbientAvx2(RGBAf* a, const RGBA8* base, const float* occlusion,
                                                       int32_t count, float amount) {
  const __m256 inv = _mm256_set1_ps(kInv255);
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256 w = _mm256_mul_ps(_mm256_loadu_ps(occlusion + i), _mm256_set1_ps(amount));
    for (int32_t j = 0; j < 8; j += 2) {
      const __m256i pairLanes = _mm256_setr_epi32(j, j, j, j, j + 1, j + 1, j + 1, j + 1);
      const __m128i words = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + i + j));
      const __m256 c = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(words)), inv);
      float* o = &a[i + j].r;
      _mm256_storeu_ps(o, _mm256_add_ps(_mm256_loadu_ps(o), _mm256_mul_ps(c, _mm256_permutevar8x32_ps(w, pairLanes))));
    }
  }
  return i;
}

}  // namespace

void PassAmbientOcclusion::render(int32_t worker, const IntRect& tile, const CompositorPassContext& context) const {
  if (tile.empty()) return;
  constexpr int32_t kStrip = DepthRowBlends::kStrip;
  const Mipmap<L16>& depth = *context.depth;
  const OwnedImage<RGBA8>& diffuse = context.diffuse->level(0);
  OwnedImage<RGBAf>& acc = context.accumulators[worker];
  const CoarseLevels<L16, 4> coarse(depth);
  const OwnedImage<L16>* const* levels = coarse.images;
  const float* scales = coarse.scales;
  const F4 share(amount);
  const bool avx2 = cpu::simdLevel() == cpu::SimdLevel::Avx2;
  // Strips of columns, each with its column taps and row blends.
  for (int32_t sx0 = tile.x0; sx0 < tile.x1; sx0 += kStrip) {
    const int32_t sx1 = std::min(tile.x1, sx0 + kStrip), count = sx1 - sx0;
    DepthRowBlends blends[4];
    for (int32_t l = 0; l < 4; ++l) {
      BilinearAxis columns[kStrip];
      for (int32_t x = sx0; x < sx1; ++x) columns[x - sx0] = bilinearAxis(x, scales[l], levels[l]->width);
      blends[l].begin(*levels[l], columns, count);
    }
    for (int32_t y = tile.y0; y < tile.y1; ++y) {
      // The bilinear sample of every level is the vertical blend of two row blends.
      const float* upper[4];
      const float* lower[4];
      float ty[4], uy[4];
      for (int32_t l = 0; l < 4; ++l) {
        const BilinearAxis rows = bilinearAxis(y, scales[l], levels[l]->height);
        upper[l] = blends[l].row(rows.i0);
        lower[l] = blends[l].row(rows.i1);
        ty[l] = rows.t;
        uy[l] = 1.0f - rows.t;
      }
      const L16* d = depth.level(0).row(y) + sx0;
      const RGBA8* base = diffuse.row(y) + sx0;
      RGBAf* a = acc.row(y - tile.y0) + (sx0 - tile.x0);
      float occlusion[kStrip];
      int32_t c = avx2 ? occlusionAvx2(upper, lower, ty, uy, d, count, occlusion) : 0;
      for (; c + 4 <= count; c += 4) {
        F4 sum = F4::zero();
        for (int32_t l = 0; l < 4; ++l)
          sum += F4(_mm_loadu_ps(upper[l] + c)) * F4(uy[l]) + F4(_mm_loadu_ps(lower[l] + c)) * F4(ty[l]);
        const F4 mean = sum * F4(0.25f);
        const F4 v = (F4(_mm_cvtepi32_ps(loadFourDepths(d + c))) - mean + F4(kOcclusionRange)) *
                     F4(1.0f / kOcclusionRange);
        // std::clamp(v, 0, 1), zeros' signs included.
        _mm_storeu_ps(occlusion + c, _mm_min_ps(_mm_set1_ps(1.0f), _mm_max_ps(_mm_setzero_ps(), v.v)));
      }
      for (; c < count; ++c) {
        float sum = 0.0f;
        for (int32_t l = 0; l < 4; ++l) sum += upper[l][c] * uy[l] + lower[l][c] * ty[l];
        occlusion[c] =
            std::clamp((float(d[c]) - sum * 0.25f + kOcclusionRange) * (1.0f / kOcclusionRange), 0.0f, 1.0f);
      }
      c = avx2 ? addAmbientAvx2(a, base, occlusion, count, amount) : 0;
      for (; c < count; ++c)
        (F4::load(a[c]) + F4::fromRGBA8(base[c]) * F4(kInv255) * (F4(occlusion[c]) * share)).store(a[c]);
    }
  }
}

namespace {

// 0.78^k for k = 1 .. 10; the right diagonal counts fully, the left by 0.7.
constexpr float kObliqueWeights[10] = {0.78f,      0.6084f,     0.474552f,   0.37015057f, 0.28871745f,
                                       0.2251996f, 0.17565569f, 0.13701144f, 0.10686892f, 0.08335776f};
constexpr float kLeftWeight = 0.7f;
constexpr float kInvShadowRange = 1.0f / 15360.0f;  // depth units above the 45 degree line for full shadow

// Unnormalised light of one pixel of depth f, columns clamped to the row.
float obliqueLit(const L16* const rowsAbove[10], int32_t f, int32_t x, int32_t lastColumn) {
  float lit = 0.0f;
  for (int32_t k = 1; k <= 10; ++k) {
    const L16* r = rowsAbove[k - 1];
    const float right = std::clamp(1.0f + float(f + k - r[std::min(x + k, lastColumn)]) * kInvShadowRange, 0.0f, 1.0f);
    const float left = std::clamp(1.0f + float(f + k - r[std::max(x - k, 0)]) * kInvShadowRange, 0.0f, 1.0f);
    lit += kObliqueWeights[k - 1] * (right + kLeftWeight * left);
  }
  return lit;
}

// out.rgb += (c / 255) x colour x w, channel by channel.
void addLight(RGBAf& out, RGBA8 c, F4 colour, float w) { addRGB(out, F4::fromRGBA8(c) * F4(kInv255) * colour * F4(w)); }

// clamp(1 + difference / 15360, 0, 1) on four lanes.
__m128 shadowTerm(__m128i difference) {
  const __m128 t = _mm_add_ps(_mm_set1_ps(1.0f), _mm_mul_ps(_mm_cvtepi32_ps(difference), _mm_set1_ps(kInvShadowRange)));
  return _mm_min_ps(_mm_max_ps(t, _mm_setzero_ps()), _mm_set1_ps(1.0f));
}

// Unnormalised light of columns x .. x + 3, every diagonal sample inside the row.
__m128 obliqueLit4(const L16* const rowsAbove[10], const L16* d, int32_t x) {
  const __m128i f = loadFourDepths(d + x);
  __m128 lit = _mm_setzero_ps();
  for (int32_t k = 1; k <= 10; ++k) {
    const __m128i fk = _mm_add_epi32(f, _mm_set1_epi32(k));
    const __m128 right = shadowTerm(_mm_sub_epi32(fk, loadFourDepths(rowsAbove[k - 1] + x + k)));
    const __m128 left = shadowTerm(_mm_sub_epi32(fk, loadFourDepths(rowsAbove[k - 1] + x - k)));
    lit = _mm_add_ps(lit, _mm_mul_ps(_mm_set1_ps(kObliqueWeights[k - 1]),
                                     _mm_add_ps(right, _mm_mul_ps(_mm_set1_ps(kLeftWeight), left))));
  }
  return lit;
}

// obliqueLit4 on eight lanes for depths f; diagonal(k) gives the depths k rows up and k
// columns to the right and to the left.
template <typename Diagonal>
__attribute__((target("avx2"))) inline __m256 obliqueLit8(__m256i f, const Diagonal& diagonal) {
  const __m256 one = _mm256_set1_ps(1.0f), zero = _mm256_setzero_ps(), range = _mm256_set1_ps(kInvShadowRange);
  auto shadow = [&](__m256i difference) __attribute__((target("avx2"))) {
    const __m256 t = _mm256_add_ps(one, _mm256_mul_ps(_mm256_cvtepi32_ps(difference), range));
    return _mm256_min_ps(_mm256_max_ps(t, zero), one);
  };
  __m256 lit = _mm256_setzero_ps();
  for (int32_t k = 1; k <= 10; ++k) {
    __m256i right, left;
    diagonal(k, right, left);
    const __m256i fk = _mm256_add_epi32(f, _mm256_set1_epi32(k));
    const __m256 r = shadow(_mm256_sub_epi32(fk, right)), l = shadow(_mm256_sub_epi32(fk, left));
    lit = _mm256_add_ps(lit, _mm256_mul_ps(_mm256_set1_ps(kObliqueWeights[k - 1]),
                                           _mm256_add_ps(r, _mm256_mul_ps(_mm256_set1_ps(kLeftWeight), l))));
  }
  return lit;
}

// The lits of columns x .. end - 1 in steps of eight, every diagonal sample inside the
// row; returns the first column left over.
__attribute__((target("avx2"))) int32_t obliqueLitsAvx2(const L16* const rowsAbove[10], const L16* d, int32_t x,
                                                        int32_t end, float* lits) {
  for (; x + 8 <= end; x += 8, lits += 8) {
    auto diagonal = [&](int32_t k, __m256i& right, __m256i& left) __attribute__((target("avx2"))) {
      right = loadEightDepths(rowsAbove[k - 1] + x + k);
      left = loadEightDepths(rowsAbove[k - 1] + x - k);
    };
    _mm256_storeu_ps(lits, obliqueLit8(loadEightDepths(d + x), diagonal));
  }
  return x;
}

// The lits of columns x .. x + 7 near the image's sides: the diagonal samples' columns
// clamped to the row and read one by one.
__attribute__((target("avx2"))) void obliqueLitsAtEdgeAvx2(const L16* const rowsAbove[10], const L16* d, int32_t x,
                                                           int32_t lastColumn, float* lits) {
  const __m256i columns = _mm256_add_epi32(_mm256_set1_epi32(x), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  auto diagonal = [&](int32_t k, __m256i& right, __m256i& left) __attribute__((target("avx2"))) {
    const L16* r = rowsAbove[k - 1];
    const __m256i step = _mm256_set1_epi32(k);
    int32_t at[8];
    auto samples = [&]() __attribute__((target("avx2"))) {
      return _mm256_setr_epi32(r[at[0]], r[at[1]], r[at[2]], r[at[3]], r[at[4]], r[at[5]], r[at[6]], r[at[7]]);
    };
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(at),
                        _mm256_min_epi32(_mm256_add_epi32(columns, step), _mm256_set1_epi32(lastColumn)));
    right = samples();
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(at),
                        _mm256_max_epi32(_mm256_sub_epi32(columns, step), _mm256_setzero_si256()));
    left = samples();
  };
  _mm256_storeu_ps(lits, obliqueLit8(loadEightDepths(d + x), diagonal));
}

constexpr float kNormalise = 0.18100029f;  // 1 / (1.7 x the sum of the weights)

// addLight of the normalised lits of pixels 0 .. count - 1 in steps of eight; returns the
// first left over.
__attribute__((target("avx2"))) int32_t addObliqueAvx2(RGBAf* a, const RGBA8* base, const float* lits, int32_t count,
                                                       const Vec3& color) {
  const __m256 colour = colourPair(color.x, color.y, color.z);
  int32_t i = 0;
  for (; i + 8 <= count; i += 8)
    addLights8(a + i, base + i, colour, _mm256_mul_ps(_mm256_loadu_ps(lits + i), _mm256_set1_ps(kNormalise)));
  return i;
}

// The directional light of pixels x .. x1 - 1 in steps of eight; returns the first left
// over. The weight is PassDirectionalLight's, lane by lane.
__attribute__((target("avx2"))) int32_t addDirectionalAvx2(const RGBA8* base, const RGBA8* mat, const RGBf* n,
                                                           RGBAf* a, int32_t tileX0, int32_t x, int32_t x1,
                                                           const Vec3& direction, const Vec3& color) {
  const __m256 colour = colourPair(color.x, color.y, color.z), half = _mm256_set1_ps(0.5f);
  for (; x + 8 <= x1; x += 8) {
    const int32_t i = x - tileX0;
    const __m256 rough = channelFloat8<0>(pixels8(mat + x));
    const __m256 wrap =
        _mm256_sub_ps(_mm256_set1_ps(0.24f), _mm256_mul_ps(_mm256_mul_ps(rough, _mm256_set1_ps(kInv255)), half));
    const Lanes8 nn = normals8(n + i);
    const __m256 facing = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(nn.x, _mm256_set1_ps(direction.x)),
                                                      _mm256_mul_ps(nn.y, _mm256_set1_ps(direction.y))),
                                        _mm256_mul_ps(nn.z, _mm256_set1_ps(direction.z)));
    const __m256 w = _mm256_div_ps(_mm256_sub_ps(_mm256_add_ps(_mm256_mul_ps(facing, half), half), wrap),
                                   _mm256_sub_ps(_mm256_set1_ps(1.0f), wrap));
    addLights8(a + i, base + x, colour, w);
  }
  return x;
}

}  // namespace

void PassObliqueShadowLight::render(int32_t worker, const IntRect& tile, const CompositorPassContext& context) const {
  if (tile.empty()) return;
  const F4 colour(_mm_set_ps(0.0f, color.z, color.y, color.x));
  const OwnedImage<L16>& depth = context.depth->level(0);
  const OwnedImage<RGBA8>& diffuse = context.diffuse->level(0);
  OwnedImage<RGBAf>& acc = context.accumulators[worker];
  const int32_t lastColumn = depth.width - 1;
  const bool avx2 = cpu::simdLevel() == cpu::SimdLevel::Avx2;
  for (int32_t y = tile.y0; y < tile.y1; ++y) {
    const L16* rowsAbove[10];
    for (int32_t k = 1; k <= 10; ++k) rowsAbove[k - 1] = depth.row(std::max(0, y - k));
    const L16* d = depth.row(y);
    const RGBA8* base = diffuse.row(y);
    RGBAf* a = acc.row(y - tile.y0);
    // Strips of up to 64 columns; four pixels at a time where every diagonal sample lies
    // inside the row.
    for (int32_t sx0 = tile.x0; sx0 < tile.x1; sx0 += 64) {
      const int32_t sx1 = std::min(tile.x1, sx0 + 64);
      float lits[64];
      int32_t x = sx0;
      if (avx2)
        for (; x < 10 && x + 8 <= sx1; x += 8) obliqueLitsAtEdgeAvx2(rowsAbove, d, x, lastColumn, lits + (x - sx0));
      for (; x < sx1 && x < 10; ++x) lits[x - sx0] = obliqueLit(rowsAbove, d[x], x, lastColumn);
      const int32_t inside = std::min(sx1, lastColumn - 9);
      if (avx2) x = obliqueLitsAvx2(rowsAbove, d, x, inside, lits + (x - sx0));
      for (; x + 4 <= inside; x += 4) _mm_storeu_ps(lits + (x - sx0), obliqueLit4(rowsAbove, d, x));
      if (avx2)
        for (; x + 8 <= sx1; x += 8) obliqueLitsAtEdgeAvx2(rowsAbove, d, x, lastColumn, lits + (x - sx0));
      for (; x < sx1; ++x) lits[x - sx0] = obliqueLit(rowsAbove, d[x], x, lastColumn);
      x = sx0;
      if (avx2) x = addObliqueAvx2(a + (sx0 - tile.x0), base + sx0, lits, sx1 - sx0, color) + sx0;
      for (; x < sx1; ++x) addLight(a[x - tile.x0], base[x], colour, lits[x - sx0] * kNormalise);
    }
  }
}

void PassDirectionalLight::render(int32_t worker, const IntRect& tile, const CompositorPassContext& context) const {
  if (tile.empty()) return;
  const F4 colour(_mm_set_ps(0.0f, color.z, color.y, color.x));
  const bool avx2 = cpu::simdLevel() == cpu::SimdLevel::Avx2;
  for (int32_t y = tile.y0; y < tile.y1; ++y) {
    const RGBA8* base = context.diffuse->level(0).row(y);
    const RGBA8* mat = context.material->level(0).row(y);
    const RGBf* n = context.normalBuffers[worker].row(y - tile.y0);
    RGBAf* a = context.accumulators[worker].row(y - tile.y0);
    // Rough surfaces wrap the light further around.
    auto weight = [&](auto rough, auto nx, auto ny, auto nz) {
      using T = decltype(rough);
      const T wrap = T(0.24f) - rough * T(kInv255) * T(0.5f);
      const T facing = nx * T(direction.x) + ny * T(direction.y) + nz * T(direction.z);
      return (facing * T(0.5f) + T(0.5f) - wrap) / (T(1.0f) - wrap);
    };
    int32_t x = avx2 ? addDirectionalAvx2(base, mat, n, a, tile.x0, tile.x0, tile.x1, direction, color) : tile.x0;
    for (; x + 4 <= tile.x1; x += 4) {
      const int32_t i = x - tile.x0;
      float w[4];
      _mm_storeu_ps(w, weight(F4(_mm_set_ps(mat[x + 3].r, mat[x + 2].r, mat[x + 1].r, mat[x].r)),
                              F4(_mm_set_ps(n[i + 3].r, n[i + 2].r, n[i + 1].r, n[i].r)),
                              F4(_mm_set_ps(n[i + 3].g, n[i + 2].g, n[i + 1].g, n[i].g)),
                              F4(_mm_set_ps(n[i + 3].b, n[i + 2].b, n[i + 1].b, n[i].b)))
                           .v);
      for (int32_t lane = 0; lane < 4; ++lane) addLight(a[i + lane], base[x + lane], colour, w[lane]);
    }
    for (; x < tile.x1; ++x) {
      const int32_t i = x - tile.x0;
      addLight(a[i], base[x], colour, weight(float(mat[x].r), n[i].r, n[i].g, n[i].b));
    }
  }
}

}  // namespace vexel::gui
