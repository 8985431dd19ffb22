#pragma once
// TrueType text: UTF-8 laid out glyph by glyph with kerning and pen positions quantised
// to 1/8 pixel, each glyph rasterised once per size and sub-pixel position into a cached
// coverage bitmap, cached glyphs blended into RGBA8 images.
#include <stb_truetype.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vexel/core/btree.h"
#include "vexel/core/sync.h"
#include "vexel/graphics/image.h"
#include "vexel/graphics/rect.h"

namespace vexel::graphics {

// Sub-pixel offsets are multiples of 1/8 in 0..1.
struct GlyphKey {
  uint32_t codePoint;
  float scale;  // pixels per font unit
  float subX;
  float subY;
};
static_assert(sizeof(GlyphKey) == 16);

struct GlyphKeyOrder {
  // By scale, then sub-pixel y, then code point, then sub-pixel x.
  static bool less(const GlyphKey& a, const GlyphKey& b);
};

// One laid-out glyph: its number in the text, its box in target pixels (half-open) and
// how it is rasterised.
struct GlyphPlacement {
  int32_t index;
  uint32_t codePoint;
  IntRect box;
  float scale;
  float subX;
  float subY;
};
using GlyphCallback = void (*)(void* context, const GlyphPlacement& glyph);

namespace HorizontalPlacement {
enum : int32_t { left = 0, centre = 1 };
}  // namespace HorizontalPlacement
namespace VerticalPlacement {
enum : int32_t { baseline = 0, centre = 1 };
}  // namespace VerticalPlacement

class Font;

struct GlyphBlendContext {
  int32_t originX = 0;  // added to every glyph box
  int32_t originY = 0;
  Font* font = nullptr;
  ImageRef<RGBA8> target;
  IntRect clip;
  RGBA8 colour{};
};

// Layout and rasterising change the cache, so every caller of forEachGlyph and
// getGlyphCoverage holds lock() (fillText does).
class Font {
 public:
  // The font data must outlive the font. Data the rasteriser cannot read is a fatal trap:
  // fonts are built into the library.
  Font(size_t length, const void* data);
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;
  ~Font() { destroy(); }

  // Calls back once per code point. Text that is empty, a size that is not positive and
  // finite, or a position or spacing that is not finite lays out nothing.
  void forEachGlyph(std::string_view text, float size, float letterSpacing, float x, float y,
                    GlyphCallback callback, void* context);
  // Context: an IntRect, set by glyph 0 and widened by the others.
  static void measureCallback(void* context, const GlyphPlacement& glyph);
  // Context: a GlyphBlendContext.
  static void blendGlyphCallback(void* context, const GlyphPlacement& glyph);

  // The coverage bitmap (pitch = width) of a glyph whose box is width x height,
  // rasterised and cached on a miss. Glyphs without area are cached without a block.
  ImageRef<L8> getGlyphCoverage(const GlyphKey& key, int32_t width, int32_t height);

  void destroy();
  LazyMutex& lock() { return lock_; }

  int32_t ascent() const { return ascent_; }
  int32_t descent() const { return descent_; }
  int32_t lineGap() const { return lineGap_; }
  // What the cache holds: entries, and bytes of bitmaps and tree nodes.
  uint64_t cachedGlyphCount() const { return cache_.size(); }
  size_t cacheBytes() const;

 private:
  int32_t advanceWidth(int32_t glyph) const;

  stbtt_fontinfo info_{};
  const uint8_t* data_ = nullptr;
  size_t length_ = 0;
  int32_t ascent_ = 0;
  int32_t descent_ = 0;
  int32_t lineGap_ = 0;
  BTree<GlyphKey, uint8_t*, GlyphKeyOrder> cache_;  // null bitmaps for glyphs without area
  size_t bitmapBytes_ = 0;
  LazyMutex lock_;
};

// Draws text under the font's lock: measured from (0, 0), placed by the horizontal and
// vertical placement around (x, y), then blended. A glyph is drawn, clamped to the
// target, when its box meets the clip rectangle.
void fillText(const ImageRef<RGBA8>& target, Font& font, std::string_view text, float size, float letterSpacing,
              RGBA8 colour, float x, float y, int32_t horizontal, int32_t vertical, const IntRect& clip);

}  // namespace vexel::graphics
