/*
 * Draws the character grid into an output image in stages, limiting the work to what changed where
 * it can. render fixes the layout, compares palette and cells with those of the previous render,
 * rasterises changed cells into a native-size image, scales them up, blurs the light of shiny
 * cells, then composites and copies. Flags such as fullUpscale_, reglow_ and cellsChanged_ carry
 * pending work between stages and calls, so code that discards data must raise the flag that
 * rebuilds it. getDirtyArea runs the early stages alone and leaves their results for a later
 * render. The buffers come from setOutputSize.
 */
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

// The polynomial fits x >= 0, so it is evaluated for |x| and the sign is put back afterwards, erf
// being an odd function.
double erfApprox(double x) {
  const double a = std::fabs(x);
  const double t = 1.0 / (1.0 + 0.3275911 * a);
  const double y =
      1.0 - t * (0.254829592 + t * (-0.284496736 + t * (1.421413741 + t * (-1.453152027 + t * 1.061405429)))) *
                std::exp(-a * a);
  return x < 0 ? -y : y;
}

// Rounds up to a multiple of 16: 0 stays 0, 16 stays 16 and 17 becomes 32.
inline size_t alignUp16(size_t n) { return (n + 15) & ~size_t(15); }

// Matches the layout of emission_, four 16-bit values per pixel, which upscaleCells writes through
// this type and convolve4 reads as taps.
struct Emission {
  uint16_t r, g, b, a;
};

// Sum of weights[k] times the four channels of taps[k], each channel in its own lane.
inline __m128 convolve4(const uint16_t* taps, const float* weights, int32_t count) {
  const __m128i zero = _mm_setzero_si128();
  __m128 acc = _mm_setzero_ps();
  for (int32_t k = 0; k < count; ++k) {
    // Loads eight bytes, exactly one tap, so the last tap does not read past its row. Interleaving
    // with zero widens the channels to 32 bits, which keeps values above 32767 positive in the
    // conversion to float.
    const __m128i t = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(taps + size_t(k) * 4));
    acc = _mm_add_ps(acc, _mm_mul_ps(_mm_set1_ps(weights[k]), _mm_cvtepi32_ps(_mm_unpacklo_epi16(t, zero))));
  }
  return acc;
}

// Squares each channel and weights it by alpha; blurGlow takes the square root after blurring. The
// largest result, 255 * 255 * 255 >> 8 = 64770, still fits 16 bits.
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
  // The Gaussian's cumulative distribution, so the difference of two values is the mass between
  // them. With size 3 and mean 0 the intervals are [-1, 0], [0, 1] and [1, 2].
  auto mass = [&](double t) { return 0.5 * erfApprox((t - mean) / (sigma * 1.41421356237)); };
  double w[kMaxBlurKernel];
  double sum = 0.0;
  for (int32_t k = 0; k < size; ++k) {
    w[k] = mass(k - half + 1) - mass(k - half);
    sum += w[k];
  }
  // Dividing by the sum makes up for the tails cut off at both ends, so the blur does not darken
  // an evenly lit area.
  for (int32_t k = 0; k < size; ++k) weights[k] = float(w[k] / sum);
}

void TextConsole::setOutputImage(ImageRef<RGBA8> output) {
  // Another address, size or pitch means the image may not hold the earlier output, so a partial
  // copy would leave stale pixels around it.
  if (output.pixels != output_.pixels || output.width != output_.width || output.height != output_.height ||
      output.pitch != output_.pitch) {
    output_ = output;
    fullOutput_ = true;
  }
  setOutputSize(output.width, output.height);
}

void TextConsole::setOutputSize(int32_t width, int32_t height) {
  // Negative sizes become 0 before the casts to size_t, where they would turn into huge values.
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == outputWidth_ && height == outputHeight_) return;
  const size_t pixels = vexel::checkedMul(size_t(width), size_t(height));
  // The buffers share one block, each starting on a multiple of 16 bytes from its base. For a 3 x
  // 1 output the first takes 12 bytes, so the second starts at 16 and, being 48 long, puts the
  // third at 64.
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
  // The bloom and blurred rows must start at zero, because an empty blurredArea_ promises that
  // nothing has been written to them.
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
      // blurredRows_ is stored transposed, so the cleared rows of one column x lie next to each
      // other and one memset covers them.
      std::memset(blurredRows_ + (size_t(x) * height + size_t(b.y0)) * 4, 0, size_t(b.height()) * 4 * sizeof(uint16_t));
    }
    blurredArea_ = {};
  }
  // reglow_ makes computeDirtyCells put the shiny cells back into the glow area, and cellsChanged_
  // gets it past its early return.
  reglow_ = cellsChanged_ = true;
}

void TextConsole::computeLayout() {
  const int64_t gridWidth = int64_t(columns_) * kGlyphSize, gridHeight = int64_t(rows_) * kGlyphSize;
  const int64_t width = std::max(outputWidth_, 0), height = std::max(outputHeight_, 0);
  // The largest whole scale at which the grid fits, but at least 1, even if the grid is then cut
  // off. An 80 x 25 grid is 640 x 200 pixels, so a 1920 x 1080 output gives min(3, 5) = 3, leaving
  // 480 rows and a centred offsetY of 240.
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
  // Setting the low bit makes the size odd, so the kernel has a centre tap. Scale 3 with a blur
  // scale of 1 gives 60, then 61, and a sigma of 7.5; size 1 gives sigma 0, which
  // makeGaussianKernel handles apart.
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

// previousPalette_ is updated in render alone, so repeated calls before a render find the same
// changes. lastBorderColour_ moves on at once; the flags raised with it keep the change pending.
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
  // Keeps the earlier rectangles and redraw_ marks, so a render can use what getDirtyArea found
  // unless cellsChanged_ was raised in between.
  if (!cellsChanged_) return;
  cellsChanged_ = false;
  // Starts inside out, so the first cell sets all four edges: in an 80 x 25 grid, cell (3, 2)
  // turns {80, 25, 0, 0} into {3, 2, 4, 3}.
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
      // A cell that stopped being shiny needs its surroundings blurred again to remove the old
      // glow, unless reglow_ is set, when clearGlow has already wiped it.
      if ((shiny && (redrawIt || reglow_)) || (wasShiny && !shiny && !reglow_)) grow(glow, x, y);
    }
  }
  reglow_ = false;
  redrawCells_ = redraw.empty() ? IntRect{} : redraw;
  glowCells_ = glow.empty() ? IntRect{} : glow;
}

void TextConsole::rasterizeCell(int32_t column, int32_t row) {
  const TextCell& c = grid_[size_t(row) * size_t(columns_) + size_t(column)];
  // The low four bits select the foreground and the high four the background: 0x1F is colour 15 on
  // colour 1.
  const RGBA8 fg = palette_[c.colours & 15], bg = palette_[c.colours >> 4];
  const uint8_t* glyph = findFontGlyph(c.codePoint);
  const bool hidden = (c.style & TextStyleBits::blink) && !blinkPhase;
  RGBA8* colour = nativeColour();
  uint8_t* ink = nativeInk();
  for (int32_t r = 0; r < kGlyphSize; ++r) {
    uint32_t bits = glyph[r];
    if ((c.style & TextStyleBits::underline) && r == 7) bits = 0xFF;
    // Widens strokes by one pixel to the right, 0x18 becoming 0x1C; a pixel pushed past the right
    // edge is lost rather than entering the next cell.
    if (c.style & TextStyleBits::bold) bits |= bits >> 1;
    // Comes after underline and bold so that the underline blinks too.
    if (hidden) bits = 0;
    const size_t rowStart = size_t(row * kGlyphSize + r) * size_t(nativeWidth_) + size_t(column * kGlyphSize);
    for (int32_t i = 0; i < kGlyphSize; ++i) {
      const bool set = (bits >> (7 - i)) & 1;
      colour[rowStart + i] = set ? fg : bg;
      // Kept beside the colour so that upscaleCells can tell glyph from background even where both
      // have the same colour.
      ink[rowStart + i] = set;
    }
  }
}

IntRect TextConsole::cellsToPixels(const IntRect& cells) const {
  if (cells.empty()) return {};
  const int64_t step = int64_t(scale_) * kGlyphSize;
  // Maps cell edges, so the exclusive end maps the same way as the start. At scale 3 and offsetY_
  // 240, row 2 covers pixels 288 to 312. The clamp matters when the grid is larger than the
  // output.
  auto mapX = [&](int32_t x) { return int32_t(std::clamp<int64_t>(x * step + offsetX_, 0, outputWidth_)); };
  auto mapY = [&](int32_t y) { return int32_t(std::clamp<int64_t>(y * step + offsetY_, 0, outputHeight_)); };
  return {mapX(cells.x0), mapY(cells.y0), mapX(cells.x1), mapY(cells.y1)};
}

IntRect TextConsole::grownByBlur(const IntRect& r) const {
  if (r.empty()) return {};
  // A pixel spreads up to half a kernel each way: with size 61, columns 100 to 124 grow to 70 to
  // 154.
  const int32_t half = kernelSize_ / 2;
  const IntRect grown = IntRect{r.x0 - half, r.y0 - half, r.x1 + half, r.y1 + half}.intersected(outputRect());
  return grown.empty() ? IntRect{} : grown;
}

void TextConsole::upscaleCells(IntRect& cellRedraw, IntRect& cellGlow) {
  // Both parameters arrive in cells and leave in output pixels, so the cell rectangles must be
  // read before they are overwritten at the end.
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
    // A glowing border emits light outside the cells, so the glow area has to take in the whole
    // output.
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
      // redraw_ marks changed cells alone; a full upscale also takes unchanged ones, whose pixels
      // are still in the native image.
      if (!full && !redraw_[cellIndex]) continue;
      const bool shiny = grid_[cellIndex].style & TextStyleBits::shiny;
      // Each native row is scaled into the first output row of its block, then copied down.
      const int64_t cellX0 = int64_t(cx) * kGlyphSize * scale + offsetX_;
      if (cellX0 >= outputWidth_) continue;
      // Cuts the cell at the right edge of the output, which a grid too wide at scale 1 can cross.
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
          // Zero is written for pixels without glow as well, which erases the emission of a cell
          // that used to be shiny.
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
  // The horizontal pass redoes just the rows in glow, but the vertical pass also reads up to half
  // a kernel beyond them. Those rows must hold earlier results or zeros, hence the record in
  // blurredArea_ and the wipe in clearGlow.
  const IntRect area = grownByBlur(glow);
  blurredArea_ = blurredArea_.empty() ? area
                                      : IntRect{std::min(blurredArea_.x0, area.x0), std::min(blurredArea_.y0, area.y0),
                                                std::max(blurredArea_.x1, area.x1), std::max(blurredArea_.y1, area.y1)};
  const float* w = kernel_;
  // Horizontal pass into E, transposed so that the vertical pass reads in order.
  for (int32_t y = glow.y0; y < glow.y1; ++y) {
    const uint16_t* row = emission_ + size_t(y) * size_t(width) * 4;
    for (int32_t x = area.x0; x < area.x1; ++x) {
      // Leaves out taps beyond the output, which then count as black. With half = 30, x = 0 starts
      // at tap 30, which reads pixel 0.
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
      // Centres the table around 0, so noise brightens and darkens alike: a noiseAmount of 1 gives
      // factors from 0.9235 to 1.0765, in a pattern repeating every 16 pixels.
      const float m = noise ? 1.0f + (float(bloomNoiseTable[(x & 15) * 16 + (y & 15)]) - 127.5f) * noiseScale : 1.0f;
      _mm_storeu_ps(bloom_ + (size_t(y) * size_t(width) + size_t(x)) * 4, _mm_mul_ps(_mm_sqrt_ps(acc), _mm_set1_ps(m)));
    }
  }
}

IntRect TextConsole::getDirtyArea() {
  if (!canRender()) return {};
  computeLayout();
  diffPalette();
  if (fullOutput_ || !options_.partialUpdates) return outputRect();
  computeDirtyCells();
  // Grown by the blur because a changed cell can alter the glow of pixels half a kernel away.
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
  // Must follow computeDirtyCells, which compares the grid with this copy; made earlier, the copy
  // would hide the changes.
  std::memcpy(previousGrid(), grid_.data(), count * sizeof(TextCell));
  // Copies, because upscaleCells turns its arguments into pixels while copyToOutput below still
  // needs redrawCells_ in cells.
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
  // setOutputSize raises negative sizes to 0, so -1 matches no request and even a 0 x 0 output
  // sets the buffers up again.
  outputWidth_ = outputHeight_ = -1;
}

}  // namespace halverd
