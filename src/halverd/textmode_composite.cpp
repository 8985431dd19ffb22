// The renderer's screen stages: the CRT signal, bloom, vignette and overexposure into the
// composite, and the copy or blend into the owner's image.
#include "halverd/textmode_render.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "halverd/textmode.h"
#include "halverd/textmode_font.h"
#include "vexel/core/alloc.h"

namespace halverd {

namespace {

inline uint8_t clampByte(int32_t v) { return uint8_t(std::clamp(v, 0, 255)); }

}  // namespace

// Four pixels at a time; the products are formed by pairs of 16-bit lanes (madd), the
// sums and shifts in 32-bit lanes exactly as in the scalar tails.
void rgbToYCbCrRow(const uint8_t* in, uint8_t* out, int32_t count) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i coefY = _mm_setr_epi16(66, 129, 25, 0, 66, 129, 25, 0);
  const __m128i coefCb = _mm_setr_epi16(-38, -74, 112, 0, -38, -74, 112, 0);
  const __m128i coefCr = _mm_setr_epi16(127, -106, -21, 0, 127, -106, -21, 0);
  const __m128i biasY = _mm_set1_epi32(4096), biasC = _mm_set1_epi32(32768);
  // [r g] and [b] sums of the two madd halves, pixel by pixel.
  auto channel = [](__m128i lo, __m128i hi, __m128i coef, __m128i bias) {
    const __m128 a = _mm_castsi128_ps(_mm_madd_epi16(lo, coef)), b = _mm_castsi128_ps(_mm_madd_epi16(hi, coef));
    const __m128i rg = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i bl = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
    return _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(rg, bl), bias), 8);
  };
  int32_t i = 0;
  for (; i + 4 <= count; i += 4, in += 16, out += 16) {
    const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i lo = _mm_unpacklo_epi8(px, zero), hi = _mm_unpackhi_epi8(px, zero);
    const __m128i y = channel(lo, hi, coefY, biasY);
    const __m128i cb = channel(lo, hi, coefCb, biasC);
    const __m128i cr = channel(lo, hi, coefCr, biasC);
    const __m128i alpha = _mm_slli_epi32(_mm_srli_epi32(px, 24), 24);
    const __m128i v = _mm_or_si128(_mm_or_si128(y, _mm_slli_epi32(cb, 8)), _mm_or_si128(_mm_slli_epi32(cr, 16), alpha));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
  }
  for (; i < count; ++i, in += 4, out += 4) {
    const int32_t r = in[0], g = in[1], b = in[2];
    const uint8_t a = in[3];
    out[0] = uint8_t((66 * r + 129 * g + 25 * b + 4096) >> 8);
    out[1] = uint8_t((-38 * r - 74 * g + 112 * b + 32768) >> 8);
    out[2] = uint8_t((127 * r - 106 * g - 21 * b + 32768) >> 8);
    out[3] = a;
  }
}

void yCbCrToRgbRow(const uint8_t* in, uint8_t* out, int32_t count) {
  const __m128i low16 = _mm_set1_epi32(0xFFFF), byte = _mm_set1_epi32(0xFF);
  const __m128i sixteen = _mm_set1_epi32(16), half = _mm_set1_epi32(128);
  const __m128i coefY = _mm_set1_epi32(9539), coefRCr = _mm_set1_epi32(13075), coefBCb = _mm_set1_epi32(16525);
  const __m128i coefG = _mm_set1_epi32(int32_t(uint32_t(uint16_t(-6660)) << 16 | uint16_t(-3209)));
  int32_t i = 0;
  for (; i + 4 <= count; i += 4, in += 16, out += 16) {
    const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i y = _mm_sub_epi32(_mm_and_si128(px, byte), sixteen);
    const __m128i cb = _mm_sub_epi32(_mm_and_si128(_mm_srli_epi32(px, 8), byte), half);
    const __m128i cr = _mm_sub_epi32(_mm_and_si128(_mm_srli_epi32(px, 16), byte), half);
    const __m128i alpha = _mm_srli_epi32(px, 24);
    // Each lane's low 16 bits hold one factor, the high 16 bits the other (or 0).
    const __m128i ys = _mm_madd_epi16(_mm_and_si128(y, low16), coefY);
    const __m128i r = _mm_srai_epi32(_mm_add_epi32(ys, _mm_madd_epi16(_mm_and_si128(cr, low16), coefRCr)), 13);
    const __m128i cbcr = _mm_or_si128(_mm_and_si128(cb, low16), _mm_slli_epi32(cr, 16));
    const __m128i g = _mm_srai_epi32(_mm_add_epi32(ys, _mm_madd_epi16(cbcr, coefG)), 13);
    const __m128i b = _mm_srai_epi32(_mm_add_epi32(ys, _mm_madd_epi16(_mm_and_si128(cb, low16), coefBCb)), 13);
    // Saturating packs clamp to 0 to 255; then bytes R G B A per pixel.
    const __m128i rb = _mm_packus_epi16(_mm_packs_epi32(r, b), _mm_setzero_si128());
    const __m128i ga = _mm_packus_epi16(_mm_packs_epi32(g, alpha), _mm_setzero_si128());
    const __m128i rgba = _mm_unpacklo_epi8(rb, ga);  // R0 G0 R1 G1 R2 G2 R3 G3 B0 A0 ...
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(rgba, _mm_srli_si128(rgba, 8)));
  }
  for (; i < count; ++i, in += 4, out += 4) {
    const int32_t y = 9539 * (in[0] - 16), cb = in[1] - 128, cr = in[2] - 128;
    const uint8_t a = in[3];
    out[0] = clampByte((y + 13075 * cr) >> 13);
    out[1] = clampByte((y - 3209 * cb - 6660 * cr) >> 13);
    out[2] = clampByte((y + 16525 * cb) >> 13);
    out[3] = a;
  }
}

// Builds row y of the CRT signal into F: chroma averaged over 2 x 2 pixel pairs, its low
// bits replaced by noise on three rows of every four, back to RGBA. The phosphor stripes
// are added by the composite.
void TextConsole::crtRow(int32_t y, int32_t x0, int32_t x1) {
  const int32_t width = outputWidth_, scale = scale_;
  const uint8_t* pairRow = ycbcr_ + size_t(y & ~1) * size_t(width) * 4;
  const uint8_t* pairNext = pairRow + size_t(width) * 4;
  const uint8_t* own = ycbcr_ + size_t(y) * size_t(width) * 4;
  const bool noisy = ((y / scale) & 3) != 0;
  const uint32_t keepBits = noisy ? ~3u : ~0u;
  // x / scale and (x + 128) / scale, stepped rather than divided.
  int32_t cbCell = x0 / scale, cbStep = x0 % scale;
  int32_t crCell = (x0 + 128) / scale, crStep = (x0 + 128) % scale;
  uint32_t pairCb = 0, pairCr = 0;
  auto pair = [&](int32_t x) {  // both pixels of a pair share its chroma
    const size_t a = size_t(x & ~1) * 4, b = a + 4;
    pairCb = (pairRow[a + 1] + pairRow[b + 1] + pairNext[a + 1] + pairNext[b + 1] + 2u) >> 2 & keepBits;
    pairCr = (pairRow[a + 2] + pairRow[b + 2] + pairNext[a + 2] + pairNext[b + 2] + 2u) >> 2 & keepBits;
  };
  auto emit = [&](int32_t x) {
    uint32_t cb = pairCb, cr = pairCr;
    if (noisy) {
      cb |= bloomNoiseTable[cbCell & 255] >> 6;
      cr |= bloomNoiseTable[crCell & 255] >> 6;
    }
    if (++cbStep == scale) cbStep = 0, ++cbCell;
    if (++crStep == scale) crStep = 0, ++crCell;
    uint32_t pixel;
    std::memcpy(&pixel, own + size_t(x) * 4, 4);
    pixel = (pixel & 0xFF0000FFu) | cb << 8 | cr << 16;  // Y and alpha stay
    std::memcpy(rowYCbCr_ + size_t(x) * 4, &pixel, 4);
  };
  int32_t x = x0;
  if (x < x1 && (x & 1)) pair(x), emit(x++);
  for (; x + 1 < x1; x += 2) pair(x), emit(x), emit(x + 1);
  if (x < x1) pair(x), emit(x);
  uint8_t* row = rowYCbCr_ + size_t(x0) * 4;
  yCbCrToRgbRow(row, row, x1 - x0);
}

void TextConsole::compositeCRT(IntRect area) {
  if (fullComposite_) {
    area = outputRect();
    fullComposite_ = false;
  }
  area = grownByBlur(area);
  if (area.empty()) return;
  const int32_t width = outputWidth_, height = outputHeight_;
  const TextConsoleOptions& o = options_;
  if (o.crtSignal) {
    // Chroma is averaged over 2 x 2 pairs, so whole pairs around the area are converted.
    const int32_t x0 = area.x0 & ~1, x1 = std::min(width, (area.x1 + 1) & ~1);
    const int32_t y0 = area.y0 & ~1, y1 = std::min(height, (area.y1 + 1) & ~1);
    for (int32_t y = y0; y < y1; ++y) {
      const size_t start = size_t(y) * size_t(width) + size_t(x0);
      rgbToYCbCrRow(&upscaled_[start].r, ycbcr_ + start * 4, x1 - x0);
    }
    if (y1 == height) {
      uint8_t* last = ycbcr_ + size_t(height - 1) * size_t(width) * 4;
      std::memcpy(last + size_t(width) * 4, last, size_t(width) * 4);
      std::memcpy(last + size_t(width) * 8, last, 4);
    }
  }
  // Each pixel's four channels go through the stages together in one vector, channel by
  // channel the same operations as the scalar formulas.
  const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), full = _mm_set1_ps(255.0f);
  const __m128 bloomAmount = _mm_set1_ps(o.bloomAmount);
  const __m128 vignetteColour = _mm_setr_ps(float(o.vignetteColour.r), float(o.vignetteColour.g),
                                            float(o.vignetteColour.b), float(o.vignetteColour.a));
  const __m128 vignetteAmount = _mm_set1_ps(o.vignetteAmount);
  const __m128 centreX = _mm_set1_ps(float(width - 1) * o.vignetteCentreX);
  const float centreY = float(height - 1) * o.vignetteCentreY;
  const __m128 vignetteScale = _mm_set1_ps(
      1.0f / (std::sqrt(float(width) * float(width) + float(height) * float(height)) * o.vignetteRadius * 0.5f));
  const __m128 lanes = _mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f);
  const float overexposure = o.overexposureAmount;
  const __m128i zeroBytes = _mm_setzero_si128();
  // Phosphor stripes: 8 more red, green or blue by x mod 3 on two rows of every three,
  // saturating at 255 like the byte they are added to.
  const __m128 stripes[3] = {_mm_setr_ps(8, 0, 0, 0), _mm_setr_ps(0, 8, 0, 0), _mm_setr_ps(0, 0, 8, 0)};
  for (int32_t y = area.y0; y < area.y1; ++y) {
    const size_t rowStart = size_t(y) * size_t(width);
    const uint8_t* colour = &upscaled_[rowStart].r;
    if (o.crtSignal) {
      crtRow(y, area.x0, area.x1);
      colour = rowYCbCr_;
    }
    const bool striped = o.crtSignal && y % 3 != 0;
    int32_t stripe = area.x0 % 3;
    const float* bloom = bloom_ + rowStart * 4;
    const float dy = centreY - float(y);
    const __m128 dy2 = _mm_set1_ps(dy * dy);
    // Four pixels per step: one load, one vignette distance vector, one store.
    for (int32_t x = area.x0; x < area.x1; x += 4) {
      const int32_t n = std::min(4, area.x1 - x);
      __m128i in;
      if (n == 4) {
        in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colour + size_t(x) * 4));
      } else {
        alignas(16) uint8_t part[16] = {};
        std::memcpy(part, colour + size_t(x) * 4, size_t(n) * 4);
        in = _mm_load_si128(reinterpret_cast<const __m128i*>(part));
      }
      __m128 t = zero;
      if (o.vignette) {
        const __m128 dx = _mm_sub_ps(centreX, _mm_add_ps(_mm_set1_ps(float(x)), lanes));
        const __m128 d = _mm_mul_ps(_mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(dx, dx), dy2)), vignetteScale);
        t = _mm_mul_ps(_mm_min_ps(one, d), vignetteAmount);
      }
      const __m128i lo = _mm_unpacklo_epi8(in, zeroBytes), hi = _mm_unpackhi_epi8(in, zeroBytes);
      const __m128 pixels[4] = {_mm_cvtepi32_ps(_mm_unpacklo_epi16(lo, zeroBytes)),
                                _mm_cvtepi32_ps(_mm_unpackhi_epi16(lo, zeroBytes)),
                                _mm_cvtepi32_ps(_mm_unpacklo_epi16(hi, zeroBytes)),
                                _mm_cvtepi32_ps(_mm_unpackhi_epi16(hi, zeroBytes))};
      const __m128 ts[4] = {_mm_shuffle_ps(t, t, 0x00), _mm_shuffle_ps(t, t, 0x55), _mm_shuffle_ps(t, t, 0xAA),
                            _mm_shuffle_ps(t, t, 0xFF)};
      __m128i shaded[4] = {zeroBytes, zeroBytes, zeroBytes, zeroBytes};
      for (int32_t k = 0; k < n; ++k) {
        __m128 g = pixels[k];
        if (striped) g = _mm_min_ps(_mm_add_ps(g, stripes[stripe]), full);
        if (++stripe == 3) stripe = 0;
        g = _mm_add_ps(g, _mm_mul_ps(_mm_loadu_ps(bloom + size_t(x + k) * 4), bloomAmount));
        if (o.vignette) g = _mm_add_ps(g, _mm_mul_ps(ts[k], _mm_sub_ps(vignetteColour, g)));
        if (o.overexposure) {
          float c[4];
          _mm_storeu_ps(c, g);
          const float excess = (std::max(0.0f, c[0] - 255.0f) * 0.3333f + std::max(0.0f, c[1] - 255.0f) * 0.3333f +
                                std::max(0.0f, c[2] - 255.0f) * 0.3333f) *
                               overexposure;
          g = _mm_add_ps(g, _mm_setr_ps(excess, excess, excess, 0.0f));
        }
        // Truncated into 0 to 255, NaN to 0: max(g, 0) answers 0 for NaN.
        shaded[k] = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(g, zero), full));
      }
      const __m128i out = _mm_packus_epi16(_mm_packs_epi32(shaded[0], shaded[1]), _mm_packs_epi32(shaded[2], shaded[3]));
      if (n == 4) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(composite_ + rowStart + size_t(x)), out);
      } else {
        alignas(16) uint8_t part[16];
        _mm_store_si128(reinterpret_cast<__m128i*>(part), out);
        std::memcpy(composite_ + rowStart + size_t(x), part, size_t(n) * 4);
      }
    }
  }
}

void TextConsole::copyToOutput(const IntRect& cellRedraw) {
  if (options_.outputMode != 0 && options_.outputMode != 1) vexel::fatalTrap("console output mode out of range");
  IntRect area = !options_.partialUpdates || fullOutput_ ? outputRect() : grownByBlur(cellsToPixels(cellRedraw));
  fullOutput_ = false;
  area = area.intersected({0, 0, output_.width, output_.height});
  if (area.empty() || output_.pixels == nullptr) return;
  const bool copy = options_.outputMode == 1;
  for (int32_t y = area.y0; y < area.y1; ++y) {
    const RGBA8* src = composite_ + size_t(y) * size_t(outputWidth_);
    RGBA8* dst = output_.row(y);
    if (copy) {
      std::memcpy(dst + area.x0, src + area.x0, size_t(area.width()) * sizeof(RGBA8));
      continue;
    }
    for (int32_t x = area.x0; x < area.x1; ++x) {
      const RGBA8 s = src[x], d = dst[x];
      const uint32_t a = s.a, na = 255 - a;
      dst[x] = {uint8_t((s.r * a + d.r * na) / 255), uint8_t((s.g * a + d.g * na) / 255),
                uint8_t((s.b * a + d.b * na) / 255), uint8_t((s.a * a + d.a * na) / 255)};
    }
  }
}

}  // namespace halverd
