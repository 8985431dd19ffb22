#include "halverd/textmode_render.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "halverd/textmode.h"
#include "halverd/textmode_font.h"
#include "vexel/core/alloc.h"
#include "vexel/core/convert.h"

namespace halverd {

namespace {

double erfApprox(double x) {
  const double a = std::fabs(x);
  const double t = 1.0 / (1.0 + 0.3275911 * a);
  const double y =
      1.0 - t * (0.254829592 + t * (-0.284496736 + t * (1.421413741 + t * (-1.453152027 + t * 1.061405429)))) *
                std::exp(-a * a);
  return x < 0 ? -y : y;
}

inline uint8_t clampByte(int32_t v) { return uint8_t(std::clamp(v, 0, 255)); }

inline size_t alignUp16(size_t n) { return (n + 15) & ~size_t(15); }

struct Emission {
  uint16_t r, g, b, a;
};

// Sum of weights[k] times the four channels of taps[k], each channel in its own lane.
inline __m128 convolve4(const uint16_t* taps, const float* weights, int32_t count) {
  const __m128i zero = _mm_setzero_si128();
  __m128 acc = _mm_setzero_ps();
  for (int32_t k = 0; k < count; ++k) {
    const __m128i t = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(taps + size_t(k) * 4));
    acc = _mm_add_ps(acc, _mm_mul_ps(_mm_set1_ps(weights[k]), _mm_cvtepi32_ps(_mm_unpacklo_epi16(t, zero))));
  }
  return acc;
}

inline Emission emissionOf(RGBA8 c) {
  return {uint16_t(uint32_t(c.r) * c.r * c.a >> 8), uint16_t(uint32_t(c.g) * c.g * c.a >> 8),
          uint16_t(uint32_t(c.b) * c.b * c.a >> 8), uint16_t(uint32_t(c.a) * c.a * c.a >> 8)};
}

}  // namespace

void makeGaussianKernel(int32_t size, double sigma, double mean, float* weights) {
  const int32_t half = size / 2;
  if (!(sigma > 0.0)) {  // no spread: all weight on the centre, where the mass formula gives 0 / 0
    for (int32_t k = 0; k < size; ++k) weights[k] = k == half ? 1.0f : 0.0f;
    return;
  }
  auto mass = [&](double t) { return 0.5 * erfApprox((t - mean) / (sigma * 1.41421356237)); };
  double w[kMaxBlurKernel];
  double sum = 0.0;
  for (int32_t k = 0; k < size; ++k) {
    w[k] = mass(k - half + 1) - mass(k - half);
    sum += w[k];
  }
  for (int32_t k = 0; k < size; ++k) weights[k] = float(w[k] / sum);
}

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

void TextConsole::setOutputImage(ImageRef<RGBA8> output) {
  if (output.pixels != output_.pixels || output.width != output_.width || output.height != output_.height ||
      output.pitch != output_.pitch) {
    output_ = output;
    fullOutput_ = true;
  }
  setOutputSize(output.width, output.height);
}

void TextConsole::setOutputSize(int32_t width, int32_t height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == outputWidth_ && height == outputHeight_) return;
  const size_t pixels = vexel::checkedMul(size_t(width), size_t(height));
  const size_t sizes[7] = {
      pixels * sizeof(RGBA8),                                       // A
      vexel::checkedMul(pixels, 4 * sizeof(float)),                 // H
      pixels * sizeof(RGBA8),                                       // B
      vexel::checkedMul(size_t(width), size_t(height) + 2) * 4,     // C
      vexel::checkedMul(pixels, 4 * sizeof(uint16_t)),              // D
      vexel::checkedMul(pixels, 4 * sizeof(uint16_t)),              // E
      size_t(width) * 4,                                            // F
  };
  size_t offsets[7], total = 0;
  for (int32_t i = 0; i < 7; ++i) {
    offsets[i] = total;
    total = vexel::checkedAdd(total, alignUp16(sizes[i]));
  }
  outputBlock_.release();
  outputBlock_.resize(total);
  uint8_t* base = outputBlock_.data();
  if (total) std::memset(base, 0, total);
  upscaled_ = reinterpret_cast<RGBA8*>(base + offsets[0]);
  bloom_ = reinterpret_cast<float*>(base + offsets[1]);
  composite_ = reinterpret_cast<RGBA8*>(base + offsets[2]);
  ycbcr_ = base + offsets[3];
  emission_ = reinterpret_cast<uint16_t*>(base + offsets[4]);
  blurredRows_ = reinterpret_cast<uint16_t*>(base + offsets[5]);
  rowYCbCr_ = base + offsets[6];
  outputWidth_ = width;
  outputHeight_ = height;
  blurredArea_ = {};
  // A new size leaves nothing of the old output valid.
  fullUpscale_ = reglow_ = cellsChanged_ = fullOutput_ = true;
}

// The bloom and the horizontal blur it is made from start again from nothing; only the
// area that blurs have written can hold anything but zeros.
void TextConsole::clearGlow() {
  const IntRect b = blurredArea_;
  if (!b.empty()) {
    const size_t width = size_t(outputWidth_), height = size_t(outputHeight_);
    for (int32_t y = b.y0; y < b.y1; ++y) {
      std::memset(bloom_ + (size_t(y) * width + size_t(b.x0)) * 4, 0, size_t(b.width()) * 4 * sizeof(float));
    }
    for (int32_t x = b.x0; x < b.x1; ++x) {
      std::memset(blurredRows_ + (size_t(x) * height + size_t(b.y0)) * 4, 0, size_t(b.height()) * 4 * sizeof(uint16_t));
    }
    blurredArea_ = {};
  }
  reglow_ = cellsChanged_ = true;
}

void TextConsole::computeLayout() {
  const int64_t gridWidth = int64_t(columns_) * kGlyphSize, gridHeight = int64_t(rows_) * kGlyphSize;
  const int64_t width = std::max(outputWidth_, 0), height = std::max(outputHeight_, 0);
  const int32_t scale = int32_t(std::max<int64_t>(1, std::min(width / gridWidth, height / gridHeight)));
  const int64_t leftoverX = std::max<int64_t>(0, width - gridWidth * scale);
  const int64_t leftoverY = std::max<int64_t>(0, height - gridHeight * scale);
  auto place = [](int32_t align, int64_t leftover) -> int32_t {
    switch (align) {
      case 0: return 0;
      case 1: return int32_t(leftover / 2);
      case 2: return int32_t(leftover);
      default: vexel::fatalTrap("console alignment out of range");
    }
  };
  const int32_t offsetX = place(options_.horizontalAlign, leftoverX);
  const int32_t offsetY = place(options_.verticalAlign, leftoverY);
  const bool layoutChanged = scale != scale_ || offsetX != offsetX_ || offsetY != offsetY_;
  if (layoutChanged) {
    scale_ = scale;
    offsetX_ = offsetX;
    offsetY_ = offsetY;
    fullUpscale_ = fullOutput_ = true;
  }
  // The blur scale may change without the layout, so the kernel size is checked each time.
  const int32_t rawSize = vexel::saturateToInt32(double(scale) * kGlyphSize * double(options_.blurScale) * 2.5 + 0.5);
  const int32_t kernelSize = std::clamp(rawSize | 1, 1, kMaxBlurKernel);
  const bool kernelChanged = kernelSize != kernelSize_;
  if (kernelChanged) {
    kernelSize_ = kernelSize;
    makeGaussianKernel(kernelSize, (kernelSize - 1) * 0.125, 0.0, kernel_);
  }
  // Glow laid out for other cell positions is stale even when the kernel stays the same.
  if (layoutChanged || kernelChanged) {
    clearGlow();
    fullComposite_ = true;
  }
}

void TextConsole::diffPalette() {
  for (int32_t i = 0; i < kPaletteSize; ++i) paletteChanged_[i] = !(palette_[i] == previousPalette_[i]);
  const RGBA8 border = palette_[options_.borderColourIndex & 15];
  if (!(border == lastBorderColour_)) {
    // The border lies outside every cell: only a full copy brings it to the output.
    fullUpscale_ = fullOutput_ = true;
    lastBorderColour_ = border;
  }
}

void TextConsole::computeDirtyCells() {
  if (!cellsChanged_) return;
  cellsChanged_ = false;
  IntRect redraw = {columns_, rows_, 0, 0}, glow = {columns_, rows_, 0, 0};
  auto grow = [](IntRect& r, int32_t x, int32_t y) {
    r = {std::min(r.x0, x), std::min(r.y0, y), std::max(r.x1, x + 1), std::max(r.y1, y + 1)};
  };
  const TextCell* now = grid_.data();
  const TextCell* before = previousGrid();
  const bool blinkFlipped = blinkPhase != blinkPhaseRendered_;
  for (int32_t y = 0; y < rows_; ++y) {
    for (int32_t x = 0; x < columns_; ++x) {
      const size_t i = size_t(y) * size_t(columns_) + size_t(x);
      const TextCell& c = now[i];
      const TextCell& p = before[i];
      const bool redrawIt = fullCellRedraw_ || !(c == p) || paletteChanged_[c.colours & 15] ||
                            paletteChanged_[c.colours >> 4] || ((c.style & TextStyleBits::blink) && blinkFlipped);
      redraw_[i] = redrawIt;
      if (redrawIt) grow(redraw, x, y);
      const bool shiny = c.style & TextStyleBits::shiny, wasShiny = p.style & TextStyleBits::shiny;
      if ((shiny && (redrawIt || reglow_)) || (wasShiny && !shiny && !reglow_)) grow(glow, x, y);
    }
  }
  reglow_ = false;
  redrawCells_ = redraw.empty() ? IntRect{} : redraw;
  glowCells_ = glow.empty() ? IntRect{} : glow;
}

void TextConsole::rasterizeCell(int32_t column, int32_t row) {
  const TextCell& c = grid_[size_t(row) * size_t(columns_) + size_t(column)];
  const RGBA8 fg = palette_[c.colours & 15], bg = palette_[c.colours >> 4];
  const uint8_t* glyph = findFontGlyph(c.codePoint);
  const bool hidden = (c.style & TextStyleBits::blink) && !blinkPhase;
  RGBA8* colour = nativeColour();
  uint8_t* ink = nativeInk();
  for (int32_t r = 0; r < kGlyphSize; ++r) {
    uint32_t bits = glyph[r];
    if ((c.style & TextStyleBits::underline) && r == 7) bits = 0xFF;
    if (c.style & TextStyleBits::bold) bits |= bits >> 1;
    if (hidden) bits = 0;
    const size_t rowStart = size_t(row * kGlyphSize + r) * size_t(nativeWidth_) + size_t(column * kGlyphSize);
    for (int32_t i = 0; i < kGlyphSize; ++i) {
      const bool set = (bits >> (7 - i)) & 1;
      colour[rowStart + i] = set ? fg : bg;
      ink[rowStart + i] = set;
    }
  }
}

IntRect TextConsole::cellsToPixels(const IntRect& cells) const {
  if (cells.empty()) return {};
  const int64_t step = int64_t(scale_) * kGlyphSize;
  auto mapX = [&](int32_t x) { return int32_t(std::clamp<int64_t>(x * step + offsetX_, 0, outputWidth_)); };
  auto mapY = [&](int32_t y) { return int32_t(std::clamp<int64_t>(y * step + offsetY_, 0, outputHeight_)); };
  return {mapX(cells.x0), mapY(cells.y0), mapX(cells.x1), mapY(cells.y1)};
}

IntRect TextConsole::grownByBlur(const IntRect& r) const {
  if (r.empty()) return {};
  const int32_t half = kernelSize_ / 2;
  const IntRect grown = IntRect{r.x0 - half, r.y0 - half, r.x1 + half, r.y1 + half}.intersected(outputRect());
  return grown.empty() ? IntRect{} : grown;
}

void TextConsole::upscaleCells(IntRect& cellRedraw, IntRect& cellGlow) {
  IntRect pixelRedraw = cellsToPixels(cellRedraw);
  IntRect pixelGlow = cellsToPixels(cellGlow);
  const size_t width = size_t(outputWidth_);
  const bool full = fullUpscale_;
  if (full) {
    // Every cell is upscaled below, so only the border around the grid is filled here.
    const RGBA8 border = palette_[options_.borderColourIndex & 15];
    const Emission e = options_.borderGlows ? emissionOf(border) : Emission{0, 0, 0, 0};
    const IntRect grid = cellsToPixels({0, 0, columns_, rows_});
    auto fill = [&](int32_t y, int32_t x0, int32_t x1) {
      std::fill_n(upscaled_ + size_t(y) * width + size_t(x0), x1 - x0, border);
      std::fill_n(reinterpret_cast<Emission*>(emission_) + size_t(y) * width + size_t(x0), x1 - x0, e);
    };
    for (int32_t y = 0; y < outputHeight_; ++y) {
      if (y < grid.y0 || y >= grid.y1) {
        fill(y, 0, outputWidth_);
      } else {
        fill(y, 0, grid.x0);
        fill(y, grid.x1, outputWidth_);
      }
    }
    if (options_.borderGlows) pixelGlow = outputRect();
    pixelRedraw = outputRect();
    cellRedraw = {0, 0, columns_, rows_};
  }
  const int32_t scale = scale_;
  const RGBA8* colour = nativeColour();
  const uint8_t* ink = nativeInk();
  Emission* emission = reinterpret_cast<Emission*>(emission_);
  for (int32_t cy = cellRedraw.y0; cy < cellRedraw.y1; ++cy) {
    for (int32_t cx = cellRedraw.x0; cx < cellRedraw.x1; ++cx) {
      const size_t cellIndex = size_t(cy) * size_t(columns_) + size_t(cx);
      if (!full && !redraw_[cellIndex]) continue;
      const bool shiny = grid_[cellIndex].style & TextStyleBits::shiny;
      // Each native row is scaled into the first output row of its block, then copied down.
      const int64_t cellX0 = int64_t(cx) * kGlyphSize * scale + offsetX_;
      if (cellX0 >= outputWidth_) continue;
      const int32_t runWidth = int32_t(std::min<int64_t>(int64_t(kGlyphSize) * scale, outputWidth_ - cellX0));
      for (int32_t ny = cy * kGlyphSize; ny < (cy + 1) * kGlyphSize; ++ny) {
        const int64_t y0 = int64_t(ny) * scale + offsetY_;
        if (y0 >= outputHeight_) break;
        const int32_t rowsHere = int32_t(std::min<int64_t>(scale, outputHeight_ - y0));
        RGBA8* colourRun = upscaled_ + size_t(y0) * width + size_t(cellX0);
        Emission* emissionRun = emission + size_t(y0) * width + size_t(cellX0);
        for (int32_t i = 0; i < kGlyphSize; ++i) {
          const int32_t start = i * scale;
          if (start >= runWidth) break;
          const int32_t colsHere = std::min(scale, runWidth - start);
          const size_t n = size_t(ny) * size_t(nativeWidth_) + size_t(cx * kGlyphSize + i);
          const RGBA8 c = colour[n];
          const bool glows = ink[n] ? options_.inkGlows : options_.backgroundGlows;
          std::fill_n(colourRun + start, colsHere, c);
          std::fill_n(emissionRun + start, colsHere, shiny && glows ? emissionOf(c) : Emission{0, 0, 0, 0});
        }
        for (int32_t j = 1; j < rowsHere; ++j) {
          std::memcpy(colourRun + size_t(j) * width, colourRun, size_t(runWidth) * sizeof(RGBA8));
          std::memcpy(emissionRun + size_t(j) * width, emissionRun, size_t(runWidth) * sizeof(Emission));
        }
      }
    }
  }
  fullUpscale_ = false;
  cellRedraw = pixelRedraw;
  cellGlow = pixelGlow;
}

void TextConsole::blurGlow(const IntRect& glow) {
  if (glow.empty()) return;
  const int32_t size = kernelSize_, half = size / 2;
  const int32_t width = outputWidth_, height = outputHeight_;
  const IntRect area = grownByBlur(glow);
  blurredArea_ = blurredArea_.empty() ? area
                                      : IntRect{std::min(blurredArea_.x0, area.x0), std::min(blurredArea_.y0, area.y0),
                                                std::max(blurredArea_.x1, area.x1), std::max(blurredArea_.y1, area.y1)};
  const float* w = kernel_;
  // Horizontal pass into E, transposed so that the vertical pass reads in order.
  for (int32_t y = glow.y0; y < glow.y1; ++y) {
    const uint16_t* row = emission_ + size_t(y) * size_t(width) * 4;
    for (int32_t x = area.x0; x < area.x1; ++x) {
      const int32_t k0 = std::max(0, half - x), k1 = std::min(size, width - x + half);
      float acc[4];
      _mm_storeu_ps(acc, convolve4(row + size_t(x - half + k0) * 4, w + k0, k1 - k0));
      uint16_t* out = blurredRows_ + (size_t(x) * size_t(height) + size_t(y)) * 4;
      for (int32_t c = 0; c < 4; ++c) out[c] = uint16_t(std::clamp(vexel::saturateToInt32(acc[c]), 0, 65535));
    }
  }
  const bool noise = options_.bloomNoise;
  const float noiseScale = options_.noiseAmount * 0.0006f;
  for (int32_t x = area.x0; x < area.x1; ++x) {
    const uint16_t* column = blurredRows_ + size_t(x) * size_t(height) * 4;
    for (int32_t y = area.y0; y < area.y1; ++y) {
      const int32_t k0 = std::max(0, half - y), k1 = std::min(size, height - y + half);
      const __m128 acc = convolve4(column + size_t(y - half + k0) * 4, w + k0, k1 - k0);
      const float m = noise ? 1.0f + (float(bloomNoiseTable[(x & 15) * 16 + (y & 15)]) - 127.5f) * noiseScale : 1.0f;
      _mm_storeu_ps(bloom_ + (size_t(y) * size_t(width) + size_t(x)) * 4, _mm_mul_ps(_mm_sqrt_ps(acc), _mm_set1_ps(m)));
    }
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

IntRect TextConsole::getDirtyArea() {
  if (!canRender()) return {};
  computeLayout();
  diffPalette();
  if (fullOutput_ || !options_.partialUpdates) return outputRect();
  computeDirtyCells();
  return grownByBlur(cellsToPixels(redrawCells_));
}

void TextConsole::render() {
  if (!canRender()) return;
  computeLayout();
  diffPalette();
  computeDirtyCells();
  for (int32_t y = redrawCells_.y0; y < redrawCells_.y1; ++y) {
    for (int32_t x = redrawCells_.x0; x < redrawCells_.x1; ++x) {
      if (redraw_[size_t(y) * size_t(columns_) + size_t(x)]) rasterizeCell(x, y);
    }
  }
  fullCellRedraw_ = false;
  const size_t count = size_t(columns_) * size_t(rows_);
  std::memcpy(previousGrid(), grid_.data(), count * sizeof(TextCell));
  IntRect pixelRedraw = redrawCells_, pixelGlow = glowCells_;
  upscaleCells(pixelRedraw, pixelGlow);
  std::memcpy(previousPalette_, palette_, sizeof(palette_));
  // What this render drew is the base of the next diff, however many diffs run before it.
  blinkPhaseRendered_ = blinkPhase;
  blurGlow(pixelGlow);
  compositeCRT(pixelRedraw);
  copyToOutput(redrawCells_);
}

void TextConsole::destroy() {
  grid_.release();
  redraw_.release();
  native_.release();
  outputBlock_.release();
  releaseArt();
  columns_ = rows_ = -1;
  nativeWidth_ = nativeHeight_ = 0;
  outputWidth_ = outputHeight_ = -1;
}

}  // namespace halverd
