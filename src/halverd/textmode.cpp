/*
 * Keeps a grid of character cells, each a code point with packed colours and a style, and writes
 * text and boxes into it with the style on top of a stack, which also carries the cursor. Nothing
 * lands in the grid until setSize has given it a size, and each setSize blanks it again. Writing
 * raises cellsChanged_, while size and option changes raise the flags of the stages to be redone
 * in full.
 */
#include "halverd/textmode.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "vexel/core/alloc.h"
#include "vexel/core/convert.h"
#include "vexel/core/utf8.h"

namespace halverd {

const char* const kPaletteNames[kPaletteSize] = {
    "black", "red", "green", "orange", "blue", "magenta", "cyan", "lgrey",
    "grey", "lred", "lgreen", "yellow", "lblue", "lmagenta", "lcyan", "white",
};

const RGBA8 kDefaultPalette[kPaletteSize] = {
    {0, 0, 0, 0},         {128, 0, 0, 255},   {0, 128, 0, 255},   {128, 128, 0, 255},
    {0, 0, 128, 255},     {128, 0, 128, 255}, {0, 128, 128, 255}, {192, 192, 192, 255},
    {128, 128, 128, 255}, {255, 0, 0, 255},   {0, 255, 0, 255},   {255, 255, 0, 255},
    {0, 0, 255, 255},     {255, 0, 255, 255}, {0, 255, 255, 255}, {255, 255, 255, 255},
};

namespace {

constexpr TextStyle kBaseStyle = {0, 8, 0, 0, 0};

// Background in the high four bits, foreground in the low four, each masked to 0..15: background 1
// with foreground 8 gives 0x18.
inline uint8_t cellColours(const TextStyle& s) { return uint8_t((s.background & 15) << 4 | (s.foreground & 15)); }

}  // namespace

TextConsole::TextConsole() {
  std::memcpy(palette_, kDefaultPalette, sizeof(palette_));
  std::memcpy(previousPalette_, kDefaultPalette, sizeof(previousPalette_));
  stack_[0] = kBaseStyle;
}

void TextConsole::setSize(int32_t columns, int32_t rows) {
  // The pixel sizes and positions are 32-bit.
  if (columns > INT32_MAX / kGlyphSize || rows > INT32_MAX / kGlyphSize) vexel::fatalTrap("console size too large");
  columns = std::max(columns, 0);
  rows = std::max(rows, 0);
  const size_t count = vexel::checkedMul(size_t(columns), size_t(rows));
  if (columns != columns_ || rows != rows_) {
    if (count == 0) {
      grid_.release();
      redraw_.release();
    } else {
      // Room for two grids of count cells, the one being written and the previous one: 80 x 25
      // takes 4000 cells.
      grid_.resize(vexel::checkedMul(count, 2));
      redraw_.resize(count);
    }
    columns_ = columns;
    rows_ = rows;
    fullCellRedraw_ = true;
  }
  const int32_t nativeWidth = columns * kGlyphSize;
  const int32_t nativeHeight = rows * kGlyphSize;
  if (nativeWidth != nativeWidth_ || nativeHeight != nativeHeight_) {
    fullCellRedraw_ = true;
    nativeWidth_ = nativeWidth;
    nativeHeight_ = nativeHeight;
    native_.release();
    native_.resize(vexel::checkedMul(vexel::checkedMul(size_t(nativeWidth), size_t(nativeHeight)), 5));
  }
  // Has to follow the update of columns_ and rows_, from which blankGrid takes its cell count; the
  // copy after it leaves the previous grid equally blank.
  blankGrid();
  if (count) std::memcpy(previousGrid(), grid_.data(), count * sizeof(TextCell));
  std::memcpy(previousPalette_, palette_, sizeof(palette_));
  lastBorderColour_ = palette_[0];
}

void TextConsole::blankGrid() {
  // A negative size, as before the first setSize, counts as no cells; cast straight to size_t it
  // would become a huge fill.
  const size_t count = size_t(columns_ > 0 ? columns_ : 0) * size_t(rows_ > 0 ? rows_ : 0);
  std::fill_n(grid_.data(), count, kBlankCell);
  top() = kBaseStyle;
  cellsChanged_ = true;
}

void TextConsole::setOptions(const TextConsoleOptions& o) {
  const TextConsoleOptions& old = options_;
  if (o.outputMode != old.outputMode) fullOutput_ = true;
  const bool glow = o.borderGlows != old.borderGlows || o.bloomAmount != old.bloomAmount ||
                    o.blurScale != old.blurScale || o.inkGlows != old.inkGlows ||
                    o.backgroundGlows != old.backgroundGlows;
  if (glow) clearGlow();
  const bool layout = glow || o.horizontalAlign != old.horizontalAlign || o.verticalAlign != old.verticalAlign ||
                      o.borderColourIndex != old.borderColourIndex || o.overexposure != old.overexposure ||
                      o.overexposureAmount != old.overexposureAmount || o.bloomNoise != old.bloomNoise ||
                      o.noiseAmount != old.noiseAmount || o.crtSignal != old.crtSignal;
  if (layout) fullUpscale_ = fullOutput_ = true;
  if (o.crtSignal != old.crtSignal) fullComposite_ = true;
  const bool vignette = o.vignette != old.vignette || o.vignetteCentreX != old.vignetteCentreX ||
                        o.vignetteCentreY != old.vignetteCentreY || o.vignetteRadius != old.vignetteRadius ||
                        o.vignetteAmount != old.vignetteAmount || !(o.vignetteColour == old.vignetteColour);
  if (vignette) fullComposite_ = fullOutput_ = true;
  // Comes last because old refers to options_: copied sooner, every comparison above would find no
  // change.
  options_ = o;
}

void TextConsole::setPaletteEntry(int32_t index, RGBA8 colour) {
  if (!(palette_[index] == colour)) {
    palette_[index] = colour;
    cellsChanged_ = true;
  }
}

void TextConsole::print(const char* text, size_t length) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text);
  size_t pos = 0;
  while (pos < length) {
    // Decoding moves pos forward, which is what ends the loop. A line feed gets no special
    // treatment here: it fills a cell like any other code point.
    const uint32_t codePoint = vexel::decodeUtf8(bytes, length, pos);
    TextStyle& s = top();
    // Signed: before the first setSize the size is -1, which compared as unsigned covers everything.
    if (s.column >= 0 && s.row >= 0 && s.column < columns_ && s.row < rows_) {
      grid_[size_t(s.row) * size_t(columns_) + size_t(s.column)] = {codePoint, cellColours(s), s.style};
      cellsChanged_ = true;
    }
    s.column = vexel::wrappingAdd(s.column, 1);
    // Wraps only on reaching the edge exactly: with 80 columns, a character in column 79 starts
    // the next row at once, scrolling if it was on the last one, while a cursor already past the
    // edge moves on without wrapping.
    if (s.column == columns_) newline();
  }
}

void TextConsole::newline() {
  TextStyle& s = top();
  s.column = 0;
  // Scrolling more than the grid's height only blanks it, so a cursor far below needs
  // no more than that.
  const int64_t below = int64_t(s.row) + 1;
  if (below < rows_) {
    s.row = int32_t(below);
    return;
  }
  // With 25 rows, a cursor on row 24 scrolls by 1 and one on row 30 by 7. With no rows the result
  // is zero or less and the grid is left alone.
  const int64_t scrolls = std::min<int64_t>(below - rows_ + 1, rows_);
  if (scrolls > 0) {
    const size_t width = size_t(columns_);
    const size_t kept = size_t(rows_ - scrolls) * width;
    std::memmove(grid_.data(), grid_.data() + size_t(scrolls) * width, kept * sizeof(TextCell));
    std::fill_n(grid_.data() + kept, size_t(scrolls) * width, kBlankCell);
    cellsChanged_ = true;
  }
  s.row = rows_ - 1;
}

// Draws the outline only, leaving the inside as it was; chars runs row by row from the top left
// corner to the bottom right one.
void TextConsole::box(int32_t x, int32_t y, int32_t width, int32_t height, const uint32_t chars[8]) {
  if (width < 2 || height < 2) return;
  const TextStyle& s = top();
  const uint8_t colours = cellColours(s);
  auto put = [&](int64_t cx, int64_t cy, uint32_t codePoint) {
    if (cx < 0 || cy < 0 || cx >= columns_ || cy >= rows_) return;
    grid_[size_t(cy) * size_t(columns_) + size_t(cx)] = {codePoint, colours, s.style};
    cellsChanged_ = true;
  };
  // In 64 bits, as x + width - 1 can pass the 32-bit range. With x -5 and width 10 on 80 columns,
  // right is 4 and the top run covers columns 0 to 3; put drops the left corner.
  const int64_t left = x, topRow = y, right = int64_t(x) + width - 1, bottom = int64_t(y) + height - 1;
  // Runs along the edges are clipped to the grid first: a huge box costs no more than the grid.
  const int64_t runX0 = std::max<int64_t>(left + 1, 0), runX1 = std::min<int64_t>(right - 1, columns_ - 1);
  const int64_t runY0 = std::max<int64_t>(topRow + 1, 0), runY1 = std::min<int64_t>(bottom - 1, rows_ - 1);
  put(left, topRow, chars[0]);
  for (int64_t i = runX0; i <= runX1; ++i) put(i, topRow, chars[1]);
  put(right, topRow, chars[2]);
  for (int64_t j = runY0; j <= runY1; ++j) {
    put(left, j, chars[3]);
    put(right, j, chars[4]);
  }
  put(left, bottom, chars[5]);
  for (int64_t i = runX0; i <= runX1; ++i) put(i, bottom, chars[6]);
  put(right, bottom, chars[7]);
}

}  // namespace halverd
