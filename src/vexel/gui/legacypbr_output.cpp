// The last pass: light above the threshold spread over all channels, and the light sum
// turned into the final 8-bit pixels.
#include <immintrin.h>

#include <algorithm>

#include "vexel/core/convert.h"
#include "vexel/core/cpu.h"
#include "vexel/gui/legacypbr.h"
#include "vexel/gui/pbrsimd.h"

namespace vexel::gui {

using namespace pbr;

namespace {

// Relative luminance weights of the light spread over the channels.
constexpr float kLumaR = 0.212655f, kLumaG = 0.715158f, kLumaB = 0.072187f;

// trunc(v x 255.99) limited to 0..255 on four lanes; NaN gives 0 like saturateToInt32.
__m128i toBytes4(F4 v) {
  const __m128 scaled = _mm_min_ps(_mm_max_ps(_mm_mul_ps(v.v, _mm_set1_ps(255.99f)), _mm_setzero_ps()),
                                   _mm_set1_ps(256.0f));
  const __m128i words = _mm_cvttps_epi32(scaled);
  return _mm_min_epi16(words, _mm_set1_epi32(255));  // values fit 16 bits: 0..256
}

__attribute__((target("avx2"))) inline __m256i toBytes8(__m256 v) {
  const __m256 scaled = _mm256_min_ps(_mm256_max_ps(_mm256_mul_ps(v, _mm256_set1_ps(255.99f)), _mm256_setzero_ps()),
                                      _mm256_set1_ps(256.0f));
  return _mm256_min_epi16(_mm256_cvttps_epi32(scaled), _mm256_set1_epi32(255));
}

// The pixels 0 .. count - 1 of a row in steps of eight, as the four-pixel path does them,
// pixels 0 to 3 in the low halves and 4 to 7 in the high ones. Returns the first left over.
__attribute__((target("avx2"))) int32_t convertAvx2(const RGBAf* a, RGBA8* out, int32_t count, float threshold,
                                                    float share) {
  const __m256 limit = _mm256_set1_ps(threshold), zero = _mm256_setzero_ps();
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    __m256 p[4];
    for (int32_t k = 0; k < 4; ++k)
      p[k] = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(&a[i + k].r)), _mm_loadu_ps(&a[i + 4 + k].r), 1);
    // _MM_TRANSPOSE4_PS in each half.
    const __m256 t0 = _mm256_unpacklo_ps(p[0], p[1]), t1 = _mm256_unpackhi_ps(p[0], p[1]);
    const __m256 t2 = _mm256_unpacklo_ps(p[2], p[3]), t3 = _mm256_unpackhi_ps(p[2], p[3]);
    const __m256 r = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 g = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 b = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
    auto over = [&](__m256 c, float weight) __attribute__((target("avx2"))) {
      return _mm256_mul_ps(_mm256_set1_ps(weight), _mm256_max_ps(_mm256_sub_ps(c, limit), zero));
    };
    const __m256 excess = _mm256_add_ps(_mm256_add_ps(over(r, kLumaR), over(g, kLumaG)), over(b, kLumaB));
    const __m256 added = _mm256_mul_ps(_mm256_set1_ps(share), excess);
    const __m256i rgba = _mm256_or_si256(
        _mm256_or_si256(toBytes8(_mm256_add_ps(r, added)), _mm256_slli_epi32(toBytes8(_mm256_add_ps(g, added)), 8)),
        _mm256_or_si256(_mm256_slli_epi32(toBytes8(_mm256_add_ps(b, added)), 16),
                        _mm256_set1_epi32(int32_t(0xff000000u))));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), rgba);
  }
  return i;
}

}  // namespace

void PassClampAndConvertTo8bit::render(int32_t worker, const IntRect& tile, const CompositorPassContext& context) const {
  if (tile.empty()) return;
  const OwnedImage<RGBAf>& acc = context.accumulators[worker];
  const ImageRef<RGBA8>& image = *context.finalImage;
  const float share = spread / 3.0f;
  auto toByte = [](float v) { return uint8_t(std::clamp(saturateToInt32(v * 255.99f), 0, 255)); };
  const F4 limit(threshold), zero = F4::zero();
  const bool avx2 = cpu::simdLevel() == cpu::SimdLevel::Avx2;
  for (int32_t y = tile.y0; y < tile.y1; ++y) {
    const RGBAf* a = acc.row(y - tile.y0);
    RGBA8* out = image.row(y);
    int32_t x = tile.x0 + (avx2 ? convertAvx2(a, out + tile.x0, tile.width(), threshold, share) : 0);
    // Four pixels at a time, channels in lanes.
    for (; x + 4 <= tile.x1; x += 4) {
      const RGBAf* p = a + (x - tile.x0);
      __m128 r = _mm_loadu_ps(&p[0].r), g = _mm_loadu_ps(&p[1].r), b = _mm_loadu_ps(&p[2].r),
             alpha = _mm_loadu_ps(&p[3].r);
      _MM_TRANSPOSE4_PS(r, g, b, alpha);
      const F4 R(r), G(g), B(b);
      const F4 excess = F4(kLumaR) * maxOf(zero, R - limit) + F4(kLumaG) * maxOf(zero, G - limit) +
                        F4(kLumaB) * maxOf(zero, B - limit);
      const F4 added = F4(share) * excess;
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
