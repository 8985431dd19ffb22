// The skybox reflection and the conversion of the light sum to 8-bit pixels (the specular
// highlight and the emissive glow have files of their own).
#include <algorithm>
#include <cmath>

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
  // This is v - 2(v·n)n, which mirrors correctly only for a unit-length normal. The z component is
  // left out because the mapping below reads only x and y.
  const T vn2 = T(2.0f) * (vx * nx + vy * ny + vz * nz);
  const T rx = vx - vn2 * nx, ry = vy - vn2 * ny;
  // Maps -1..1 onto texel centres, with x mirrored: for a 512-texel-wide sky uScale is 511, so rx
  // = 1 gives 0.5, the centre of the first column, and rx = -1 gives 511.5, the centre of the
  // last. The vertical position grows with ry instead.
  u = (T(0.5f) - rx * T(0.5f)) * T(uScale) + T(0.5f);
  t = (T(0.5f) + ry * T(0.5f)) * T(vScale) + T(0.5f);
}

}  // namespace

PassSkyboxReflections::~PassSkyboxReflections() { destroyObject(skybox); }

// The image must not be null, since its size is read before it is handed over. The old pyramid is
// destroyed first, so no tile may be rendering from it during the call. Level 0 has to be in place
// before rebuildLevels, which derives the coarser levels from it.
void PassSkyboxReflections::setSkybox(OwnedImage<RGBA8>* image) {
  destroyObject(skybox);
  skybox = createObject<Mipmap<RGBA8>>();
  skybox->size(12, image->width, image->height);
  skybox->replaceLevel0(image);
  skybox->rebuildLevels(graphics::MipmapFilter::box);
}

namespace {

// Bilinear sample of a skybox level at a position in level-0 texels.
inline __attribute__((always_inline)) F4 skyboxSample(const Mipmap<RGBA8>& sky, int32_t level, float u, float v) {
  // The level indexes the pyramid and the scale table directly, so callers clamp it first.
  // Subtracting 0.5 puts texel centres on whole numbers: at scale 1, u = 0.5 becomes 0, texel 0
  // with no share of its neighbour.
  const OwnedImage<RGBA8>& image = sky.level(level);
  const float s = kLevelScale[level];
  return bilinearF4(image, bilinearAxisAt(u * s - 0.5f, image.width), bilinearAxisAt(v * s - 0.5f, image.height));
}

// The bilinear taps of four pixels, each on its own skybox level, worked out together:
// lane by lane the axes of skyboxSample.
struct SkyTaps {
  // To be filled in for all four lanes before locate, which reads the level sizes through it.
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
    // Raising negatives to 0 makes positions before the first centre read texel 0 alone, and lets
    // truncation stand in for floor.
    f = maxOf(F4(0.0f), f);
    const __m128 whole = _mm_cvtepi32_ps(_mm_cvttps_epi32(f.v));
    // The limits are applied in float because SSE2 has no 32-bit integer minimum. Past the edge
    // both taps land on the last texel: with last = 7, f = 7.4 gives taps 7 and 7, so the weight
    // 0.4 has no effect.
    const __m128 i0 = _mm_min_ps(whole, last.v);
    const __m128 i1 = _mm_min_ps(_mm_add_ps(i0, _mm_set1_ps(1.0f)), last.v);
    int32_t first[4], second[4];
    float weight[4];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(first), _mm_cvttps_epi32(i0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(second), _mm_cvttps_epi32(i1));
    // Taken from the unlimited whole part, so the weight stays below 1 even when the tap was
    // pulled back to the edge.
    _mm_storeu_ps(weight, _mm_sub_ps(f.v, whole));
    for (int32_t lane = 0; lane < 4; ++lane) out[lane] = {first[lane], second[lane], weight[lane]};
  }
};

}  // namespace

void PassSkyboxReflections::render(int32_t worker, const IntRect& tile, const CompositorPassContext& context) const {
  // Without a skybox the accumulator is left as it is.
  if (tile.empty() || !skybox || skybox->levelCount() == 0) return;
  const Mipmap<RGBA8>& sky = *skybox;
  const int32_t lastLevel = sky.levelCount() - 1;
  const int32_t sw = sky.level(0).width, sh = sky.level(0).height;
  // Widened to 64 bits before multiplying, so a large sky cannot overflow int32_t.
  const float texels = float(int64_t(sw) * sh);
  const OwnedImage<RGBA8>& diffuse = context.diffuse->level(0);
  const float width = float(diffuse.width), height = float(diffuse.height);
  // The 1/255 for the sky sample is folded in here: full metal, a white base and a white sky add
  // exactly amount to each channel.
  const float strength = amount * kInv255;
  const float uScale = float(sw - 1), vScale = float(sh - 1);
  // Adds the reflection of pixel x given its skybox position.
  auto reflect = [&](const RGBA8* base, const RGBA8* mat, const Lf* k, RGBAf* a, int32_t x, float u,
                     float t) __attribute__((always_inline)) {
    const RGBA8 m = mat[x];
    const int32_t i = x - tile.x0;
    // A blur of 2.25 mixes levels 2 and 3 with weights 0.75 and 0.25. Beyond the coarsest level
    // both indices clamp to it, and the mix is that level itself.
    const float blur = skyboxBlurLevel(m.r, texels, k[i]);
    const int32_t whole = saturateToInt32(blur);
    const float fraction = blur - float(whole);
    const int32_t l0 = std::clamp(whole, 0, lastLevel);
    F4 sample = skyboxSample(sky, l0, u, t);
    if (fraction != 0.0f) {
      const int32_t l1 = std::min(whole < 0 ? 0 : whole + 1, lastLevel);
      sample = F4::splat(fraction) * skyboxSample(sky, l1, u, t) + F4::splat(1.0f - fraction) * sample;
    }
    const F4 w = F4::splat(float(m.g) * kInv255 * strength);
    RGBAf& out = a[i];
    (F4::load(out) + w * (F4::fromRGBA8(base[x]) * F4::splat(kInv255)) * sample).store(out);
  };
  for (int32_t y = tile.y0; y < tile.y1; ++y) {
    // base and mat are indexed by absolute x; n, k and a by x - tile.x0.
    const auto [base, mat, n, k, a] = litRow(context, worker, tile, y);
    int32_t x = tile.x0;
    for (; x + 4 <= tile.x1; x += 4) {
      // Metal-free pixels reflect nothing.
      if ((mat[x].g | mat[x + 1].g | mat[x + 2].g | mat[x + 3].g) == 0) continue;
      const int32_t i = x - tile.x0;
      F4 vx, vy, vz, u, t;
      viewVector(fourColumns(x), y, width, height, vx, vy, vz);
      // _mm_set_ps takes the highest lane first, hence the reversed order that keeps pixel i in
      // lane 0.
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
      // Both level arrays are clamped for every lane, even those skipped later, because locate
      // looks up all four.
      for (int32_t lane = 0; lane < 4; ++lane) {
        near.level[lane] = std::clamp(wholes[lane], 0, lastLevel);
        far.level[lane] = std::min(wholes[lane] < 0 ? 0 : wholes[lane] + 1, lastLevel);
      }
      near.locate(sky, u, t);
      far.locate(sky, u, t);
      for (int32_t lane = 0; lane < 4; ++lane) {
        const RGBA8 m = mat[x + lane];
        if (m.g == 0) continue;
        F4 sample = near.sample(sky, lane);
        // A zero fraction gives the far level no weight, so its sample can be saved.
        if (fractions[lane] != 0.0f)
          sample = F4(fractions[lane]) * far.sample(sky, lane) + F4(1.0f - fractions[lane]) * sample;
        const F4 w(float(m.g) * kInv255 * strength);
        RGBAf& out = a[i + lane];
        (F4::load(out) + w * (F4::fromRGBA8(base[x + lane]) * F4(kInv255)) * sample).store(out);
      }
    }
    // The up to three columns left over, with the same arithmetic.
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

namespace {

// Relative luminance weights of the light spread over the channels.
constexpr float kLumaR = 0.212655f, kLumaG = 0.715158f, kLumaB = 0.072187f;

// trunc(v x 255.99) limited to 0..255 on four lanes; NaN gives 0 like saturateToInt32.
__m128i toBytes4(F4 v) {
  // The operand order matters: _mm_max_ps returns its second operand for NaN, here 0. The cap at
  // 256 keeps huge values within the range of the integer conversion.
  const __m128 scaled = _mm_min_ps(_mm_max_ps(_mm_mul_ps(v.v, _mm_set1_ps(255.99f)), _mm_setzero_ps()),
                                   _mm_set1_ps(256.0f));
  const __m128i words = _mm_cvttps_epi32(scaled);
  // 1.0 becomes 255.99 and truncates to 255; 2.0 is capped at 256 and ends at 255 here. The upper
  // half of each lane is 0 and stays 0 under the 16-bit minimum.
  return _mm_min_epi16(words, _mm_set1_epi32(255));  // values fit 16 bits: 0..256
}

}  // namespace

void PassClampAndConvertTo8bit::render(int32_t worker, const IntRect& tile, const CompositorPassContext& context) const {
  if (tile.empty()) return;
  const OwnedImage<RGBAf>& acc = context.accumulators[worker];
  const ImageRef<RGBA8>& image = *context.finalImage;
  // Each channel gets a third of the spread. With the defaults, (2.0, 0.5, 0.5) has an excess of
  // 0.212655 from red, so about 0.0213 is added to all three: green becomes 133 instead of 127,
  // while red still saturates at 255.
  const float share = spread / 3.0f;
  auto toByte = [](float v) { return uint8_t(std::clamp(saturateToInt32(v * 255.99f), 0, 255)); };
  const F4 limit(threshold), zero = F4::zero();
  for (int32_t y = tile.y0; y < tile.y1; ++y) {
    const RGBAf* a = acc.row(y - tile.y0);
    RGBA8* out = image.row(y);
    int32_t x = tile.x0;
    // Four pixels at a time, channels in lanes.
    for (; x + 4 <= tile.x1; x += 4) {
      const RGBAf* p = a + (x - tile.x0);
      // Each load takes one whole pixel; the transpose then leaves four reds, four greens and four
      // blues. The accumulated alpha is not used.
      __m128 r = _mm_loadu_ps(&p[0].r), g = _mm_loadu_ps(&p[1].r), b = _mm_loadu_ps(&p[2].r),
             alpha = _mm_loadu_ps(&p[3].r);
      _MM_TRANSPOSE4_PS(r, g, b, alpha);
      const F4 R(r), G(g), B(b);
      // Clamped per channel before weighting, so a dark channel cannot cancel the excess of a
      // bright one.
      const F4 excess = F4(kLumaR) * maxOf(zero, R - limit) + F4(kLumaG) * maxOf(zero, G - limit) +
                        F4(kLumaB) * maxOf(zero, B - limit);
      const F4 added = F4(share) * excess;
      // Packed for little-endian memory: red in the lowest byte, then green, blue and a constant
      // opaque alpha.
      const __m128i rgba = _mm_or_si128(
          _mm_or_si128(toBytes4(R + added), _mm_slli_epi32(toBytes4(G + added), 8)),
          _mm_or_si128(_mm_slli_epi32(toBytes4(B + added), 16), _mm_set1_epi32(int32_t(0xff000000u))));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), rgba);
    }
    for (; x < tile.x1; ++x) {
      const RGBAf c = a[x - tile.x0];
      const float excess = kLumaR * std::max(0.0f, c.r - threshold) + kLumaG * std::max(0.0f, c.g - threshold) +
                           kLumaB * std::max(0.0f, c.b - threshold);
      out[x] = {toByte(c.r + share * excess), toByte(c.g + share * excess), toByte(c.b + share * excess), 255};
    }
  }
}

}  // namespace vexel::gui
