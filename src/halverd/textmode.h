#pragma once
// The text-mode console: a grid of character cells with a 16-colour palette, a stack of
// text styles carrying colours, style bits and the cursor, UTF-8 printing with and
// without a small markup, boxes, character art (.xp), and a CRT-like renderer into an
// RGBA8 image that only redoes what changed. It knows nothing of windows or threads:
// its owner serialises every call.
#include <cstddef>
#include <cstdint>

#include "vexel/core/vec.h"
#include "vexel/graphics/image.h"
#include "vexel/graphics/rect.h"

struct z_stream_s;

namespace halverd {

using vexel::graphics::ImageRef;
using vexel::graphics::IntRect;
using vexel::graphics::RGBA8;

// Style bits of a cell and of a text style.
namespace TextStyleBits {
inline constexpr uint8_t shiny = 1;
inline constexpr uint8_t bold = 2;
inline constexpr uint8_t underline = 4;
inline constexpr uint8_t blink = 8;
}  // namespace TextStyleBits

struct TextCell {
  uint32_t codePoint;
  uint8_t colours;  // foreground index in the low nibble, background in the high nibble
  uint8_t style;
  friend constexpr bool operator==(const TextCell&, const TextCell&) = default;
};
inline constexpr TextCell kBlankCell = {0x20, 0x08, 0};

struct TextStyle {
  uint8_t background;
  uint8_t foreground;
  int32_t column;
  int32_t row;
  uint8_t style;
};

inline constexpr int32_t kPaletteSize = 16;
inline constexpr int32_t kMaxStyleDepth = 32;
inline constexpr int32_t kGlyphSize = 8;
inline constexpr int32_t kMaxBlurKernel = 63;

// The colour words of the markup name the palette indices.
extern const char* const kPaletteNames[kPaletteSize];
extern const RGBA8 kDefaultPalette[kPaletteSize];

struct TextConsoleOptions {
  int32_t outputMode = 0;       // 0 blends over the output by the console's alpha, 1 copies
  int32_t horizontalAlign = 1;  // 0 left, 1 centre, 2 right
  int32_t verticalAlign = 1;    // 0 top, 1 centre, 2 bottom
  bool partialUpdates = false;
  uint8_t borderColourIndex = 0;
  bool borderGlows = false;
  double blinkPeriodMs = 1200.0;
  float bloomAmount = 1.0f;
  float blurScale = 1.0f;
  bool inkGlows = true;
  bool backgroundGlows = false;
  bool bloomNoise = true;
  float noiseAmount = 1.0f;
  bool overexposure = false;
  float overexposureAmount = 0.3f;
  bool crtSignal = false;
  bool vignette = false;
  float vignetteCentreX = 0.5f;
  float vignetteCentreY = 0.5f;
  float vignetteRadius = 1.0f;
  float vignetteAmount = 0.3f;
  RGBA8 vignetteColour = {0, 0, 32, 255};
};

// Decoded character art. The cell of layer l at (x, y) is cells[(y + l * height) * width + x].
struct XPCell {
  uint32_t codePoint;  // kXPTransparent where the art leaves the grid alone
  uint8_t colours;
};
inline constexpr uint32_t kXPTransparent = 0xFFFF;

struct XPImage {
  int32_t width;
  int32_t height;
  int32_t layers;
  XPCell* cells;
  size_t cellCount;

  // Every cell becomes transparent when the image grows.
  void resize(int32_t layerCount, int32_t newWidth, int32_t newHeight);
};

struct XPCacheEntry {
  uint32_t key;
  XPImage image;
};

class TextConsole {
 public:
  TextConsole();
  TextConsole(const TextConsole&) = delete;
  TextConsole& operator=(const TextConsole&) = delete;
  ~TextConsole() { destroy(); }

  // Negative sizes count as 0; sides of more than INT32_MAX / kGlyphSize cells are fatal.
  void setSize(int32_t columns, int32_t rows);
  int32_t columns() const { return columns_; }
  int32_t rows() const { return rows_; }

  void setOptions(const TextConsoleOptions& options);
  const TextConsoleOptions& options() const { return options_; }

  // The current style and cursor, read and written by callers between prints.
  TextStyle& top() { return stack_[depth_ - 1]; }
  int32_t styleDepth() const { return depth_; }
  // Drops every pushed style, so that text left in open tags cannot fill the stack.
  void resetStyleDepth() { depth_ = 1; }

  TextCell* cells() { return grid_.data(); }
  const TextCell& cell(int32_t column, int32_t row) const { return grid_[size_t(row) * size_t(columns_) + size_t(column)]; }
  // Callers that write cells or the blink phase directly tell the diff here.
  void markCellsChanged() { cellsChanged_ = true; }

  const RGBA8* palette() const { return palette_; }
  // A changed entry marks the grid changed.
  void setPaletteEntry(int32_t index, RGBA8 colour);

  // Blink clock in seconds and the phase in which glyphs of blinking cells show.
  double blinkClock = 0.0;
  bool blinkPhase = true;
  bool blinkPhaseRendered() const { return blinkPhaseRendered_; }

  void print(const char* text, size_t length);
  void newline();
  void cprint(const char* text, size_t length);
  void box(int32_t x, int32_t y, int32_t width, int32_t height, const uint32_t chars[8]);

  // Draws the layers of gzip-framed .xp art selected by the mask at the cursor.
  void printXP(const uint8_t* data, size_t length, int32_t layerMask);

  // The owner's image; a change of it rewrites the whole output.
  void setOutputImage(ImageRef<RGBA8> output);
  void setOutputSize(int32_t width, int32_t height);
  IntRect getDirtyArea();
  void render();
  void destroy();

  // Layout of the grid in the output: scale and offsets are -1 before the first layout.
  int32_t scale() const { return scale_; }
  int32_t offsetX() const { return offsetX_; }
  int32_t offsetY() const { return offsetY_; }
  int32_t kernelSize() const { return kernelSize_; }
  const float* kernelWeights() const { return kernel_; }

  const vexel::Vec<XPCacheEntry>& artCache() const { return artCache_; }

 private:
  // Markup.
  void applyTag(const char* name, size_t length);
  void popStyle();

  // Character art.
  XPImage& findOrAddXP(uint32_t key, bool& added);
  bool decodeGzipXP(const uint8_t* data, size_t length, XPImage& image);
  void drawXP(const XPImage& image, int32_t layerMask);
  void releaseArt();

  // Rendering.
  // Without cells or output pixels there is nothing to lay out.
  bool canRender() const { return columns_ > 0 && rows_ > 0 && outputWidth_ > 0 && outputHeight_ > 0; }
  void computeLayout();
  void clearGlow();
  void diffPalette();
  void computeDirtyCells();
  void rasterizeCell(int32_t column, int32_t row);
  void upscaleCells(IntRect& pixelRedraw, IntRect& pixelGlow);
  void blurGlow(const IntRect& pixelGlow);
  void crtRow(int32_t y, int32_t x0, int32_t x1);
  void compositeCRT(IntRect pixelRedraw);
  void copyToOutput(const IntRect& cellRedraw);
  IntRect cellsToPixels(const IntRect& cells) const;
  IntRect grownByBlur(const IntRect& pixels) const;
  IntRect outputRect() const { return {0, 0, outputWidth_, outputHeight_}; }

  int32_t columns_ = -1;
  int32_t rows_ = -1;
  TextConsoleOptions options_;
  vexel::Vec<TextCell> grid_;      // current cells, then the cells of the last render
  vexel::Vec<uint8_t> redraw_;     // one flag per cell
  bool blinkPhaseRendered_ = true;
  RGBA8 palette_[kPaletteSize];

  bool fullCellRedraw_ = true;
  bool cellsChanged_ = true;
  bool fullUpscale_ = true;
  bool fullOutput_ = true;

  RGBA8 previousPalette_[kPaletteSize];
  bool paletteChanged_[kPaletteSize] = {};
  RGBA8 lastBorderColour_ = {0, 0, 0, 0};

  IntRect redrawCells_;
  IntRect glowCells_;
  int32_t nativeWidth_ = 0;
  int32_t nativeHeight_ = 0;
  vexel::Vec<uint8_t> native_;  // RGBA8 colour per native pixel, then one ink byte per pixel

  // Output-size buffers, one block: A upscaled colour, H bloom, B composite, C YCbCrA
  // with two extra rows, D emission, E horizontal blur (transposed), F one CRT row.
  vexel::Vec<uint8_t> outputBlock_{16};
  int32_t outputWidth_ = -1;
  int32_t outputHeight_ = -1;
  RGBA8* upscaled_ = nullptr;
  float* bloom_ = nullptr;
  RGBA8* composite_ = nullptr;
  uint8_t* ycbcr_ = nullptr;
  uint16_t* emission_ = nullptr;
  uint16_t* blurredRows_ = nullptr;
  uint8_t* rowYCbCr_ = nullptr;
  IntRect blurredArea_;  // where the bloom and the blur rows may be non-zero
  bool reglow_ = true;
  bool fullComposite_ = true;
  int32_t kernelSize_ = 0;
  float kernel_[kMaxBlurKernel] = {};

  z_stream_s* inflater_ = nullptr;
  vexel::Vec<uint8_t> inflated_;

  TextStyle stack_[kMaxStyleDepth];
  int32_t depth_ = 1;

  ImageRef<RGBA8> output_;
  int32_t scale_ = -1;
  int32_t offsetX_ = -1;
  int32_t offsetY_ = -1;

  vexel::Vec<XPCacheEntry> artCache_;

  TextCell* previousGrid() { return grid_.data() + size_t(columns_) * size_t(rows_); }
  uint8_t* nativeInk() { return native_.data() + size_t(nativeWidth_) * size_t(nativeHeight_) * 4; }
  RGBA8* nativeColour() { return reinterpret_cast<RGBA8*>(native_.data()); }
  void blankGrid();
};

}  // namespace halverd
