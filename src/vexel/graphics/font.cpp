/*
 * Lays out UTF-8 text with stb_truetype and blends cached glyph bitmaps into an RGBA8 image.
 * fillText runs forEachGlyph twice under the font's lock: the first pass collects the text's box
 * through measureCallback, the second hands each glyph at its final place to blendGlyphCallback.
 * That callback asks getGlyphCoverage for the bitmap, which is rasterised on a miss and then stays
 * in the tree until destroy. Positions are split into whole pixels and eighths, which keeps the
 * number of distinct bitmaps per glyph small.
 */
#include "vexel/graphics/font.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "vexel/core/alloc.h"
#include "vexel/core/convert.h"
#include "vexel/core/utf8.h"

namespace vexel::graphics {
namespace {

// Font tables are big-endian. The step through int16_t carries the sign, so the bytes FF 38 read
// as -200 here and as 65336 in readBEU16.
int32_t readBE16(const uint8_t* p) { return int32_t(int16_t(uint16_t(p[0] << 8 | p[1]))); }
int32_t readBEU16(const uint8_t* p) { return int32_t(p[0]) << 8 | int32_t(p[1]); }

// Text positions are clamped to this before any conversion to an integer: far beyond
// every image, and small enough that sums of boxes and origins cannot overflow.
constexpr float kTextCoordinateLimit = 16777216.0f;
float clampTextCoordinate(float v) { return std::clamp(v, -kTextCoordinateLimit, kTextCoordinateLimit); }

// Nearest multiple of 1/8, halves away from zero: 15/16 and above give 1.
float quantiseEighth(float fraction) { return std::round(fraction * 8.0f) / 8.0f; }

template <typename Node>
size_t nodeCount(const Node* node) {
  if (!node) return 0;
  size_t n = 1;
  if (!node->leaf)
    for (int32_t i = 0; i <= node->keyCount; ++i) n += nodeCount(node->children[i]);
  return n;
}

}  // namespace

bool GlyphKeyOrder::less(const GlyphKey& a, const GlyphKey& b) {
  // Floats are compared exactly, which works because equal layouts compute bit-equal scales and
  // offsets. A NaN would break the ordering the tree needs; forEachGlyph turns away the inputs
  // that could produce one.
  if (a.scale != b.scale) return a.scale < b.scale;
  if (a.subY != b.subY) return a.subY < b.subY;
  if (a.codePoint != b.codePoint) return a.codePoint < b.codePoint;
  return a.subX < b.subX;
}

Font::Font(size_t length, const void* data) : data_(static_cast<const uint8_t*>(data)), length_(length) {
  const int offset = stbtt_GetFontOffsetForIndex(data_, 0);
  if (offset < 0 || !stbtt_InitFont(&info_, data_, offset)) fatalTrap("Font: built-in font data does not load");
  // The last field used, the count of long metrics that advanceWidth reads, ends at byte 36 of the
  // table.
  if (info_.hhea <= 0 || size_t(info_.hhea) + 36 > length_) fatalTrap("Font: built-in font has no usable hhea table");
  const uint8_t* hhea = data_ + info_.hhea;
  ascent_ = readBE16(hhea + 4);
  descent_ = readBE16(hhea + 6);
  lineGap_ = readBE16(hhea + 8);
  // The descent is normally negative, so the difference is the full height; forEachGlyph divides
  // by it.
  if (ascent_ - descent_ <= 0) fatalTrap("Font: built-in font has no height");
  lock_.create();
}

void Font::destroy() {
  lock_.destroy();
  // The tree holds plain pointers, so the bitmaps are freed before the nodes that lead to them.
  cache_.forEachInOrder([](auto& entry) { std::free(entry.value); });
  cache_.destroy();
  bitmapBytes_ = 0;
}

size_t Font::cacheBytes() const {
  using Node = typename BTree<GlyphKey, uint8_t*, GlyphKeyOrder>::Node;
  return bitmapBytes_ + nodeCount(cache_.root()) * sizeof(Node);
}

// From the hmtx table: glyphs past the long metrics share the last advance.
int32_t Font::advanceWidth(int32_t glyph) const {
  const int32_t longMetrics = readBEU16(data_ + info_.hhea + 34);
  if (longMetrics <= 0) return 0;
  // With 3 long metrics, glyph 10 uses entry 2, whose advance lies 8 bytes into hmtx. An entry
  // past the end of the data counts as advance 0.
  const int32_t entry = glyph < longMetrics ? glyph : longMetrics - 1;
  const size_t at = size_t(info_.hmtx) + 4 * size_t(entry);
  return at + 2 <= length_ ? readBEU16(data_ + at) : 0;
}

void Font::forEachGlyph(std::string_view text, float size, float letterSpacing, float x, float y,
                        GlyphCallback callback, void* context) {
  if (text.empty() || !(size > 0.0f) || !std::isfinite(size) || !std::isfinite(letterSpacing) ||
      !std::isfinite(x) || !std::isfinite(y))
    return;
  const float scale = size / float(ascent_ - descent_);
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  float pen = x;
  uint32_t previous = 0xFFFF;
  size_t i = 0;
  for (int32_t index = 0; i < text.size(); ++index) {
    const uint32_t codePoint = bytes[i] < 0x80 ? bytes[i++] : decodeUtf8(bytes, text.size(), i);
    // Kerning needs a glyph on the left, so it starts with the second one. It moves the pen before
    // the position is split into pixel and fraction.
    if (index > 0) pen += float(stbtt_GetCodepointKernAdvance(&info_, int(previous), int(codePoint))) * scale;
    pen = clampTextCoordinate(pen);
    const float penY = clampTextCoordinate(y);
    const int32_t ix = int32_t(std::floor(pen));
    const int32_t iy = int32_t(std::floor(penY));
    // A pen at 10.97 gives ix 10 and subX 1: the offset may reach a whole pixel without raising
    // ix, because the box below takes in subX.
    const float subX = quantiseEighth(pen - float(ix));
    const float subY = quantiseEighth(penY - float(iy));

    const int glyph = stbtt_FindGlyphIndex(&info_, int(codePoint));
    IntRect box;
    int gx0, gy0, gx1, gy1;
    if (stbtt_GetGlyphBox(&info_, glyph, &gx0, &gy0, &gx1, &gy1)) {
      // The rasteriser's own box for these scales and shifts, so its bitmap fits exactly.
      auto edge = [](float v) { return int32_t(clampTextCoordinate(v)); };
      // Font y grows upwards and image y downwards, so the top edge comes from -gy1.
      box = {edge(std::floor(float(gx0) * scale + subX)), edge(std::floor(float(-gy1) * scale + subY)),
             edge(std::ceil(float(gx1) * scale + subX)), edge(std::ceil(float(-gy0) * scale + subY))};
    }
    box = box.translated(ix, iy);
    callback(context, GlyphPlacement{index, codePoint, box, scale, subX, subY});

    pen += float(advanceWidth(glyph)) * scale + letterSpacing;
    previous = codePoint;
  }
}

void Font::measureCallback(void* context, const GlyphPlacement& glyph) {
  IntRect& r = *static_cast<IntRect*>(context);
  const IntRect& b = glyph.box;
  // Glyph 0 overwrites whatever the rectangle held; if no glyph is laid out, it stays as it was.
  if (glyph.index == 0) {
    r = b;
    return;
  }
  r.x0 = std::min({r.x0, b.x0, b.x1});
  r.x1 = std::max({r.x1, b.x0, b.x1});
  r.y0 = std::min({r.y0, b.y0, b.y1});
  r.y1 = std::max({r.y1, b.y0, b.y1});
}

ImageRef<L8> Font::getGlyphCoverage(const GlyphKey& key, int32_t width, int32_t height) {
  const bool hasArea = width > 0 && height > 0;
  const ImageRef<L8> empty{0, 0, 0, nullptr};
  // The size is not part of the key: a hit is read with the caller's width and height, so a key
  // must come with the same box size each time. forEachGlyph ensures this by deriving the box from
  // the values in the key.
  if (auto* entry = cache_.find(key)) return hasArea ? ImageRef<L8>{width, height, width, entry->value} : empty;

  uint8_t* coverage = nullptr;
  if (hasArea) {
    const size_t bytes = checkedMul(size_t(width), size_t(height));
    coverage = static_cast<uint8_t*>(mallocOrDie(bytes));
    stbtt_MakeGlyphBitmapSubpixel(&info_, coverage, width, height, width, key.scale, key.scale, key.subX, key.subY,
                                  stbtt_FindGlyphIndex(&info_, int(key.codePoint)));
    bitmapBytes_ += bytes;
  }
  if (!cache_.insert(key, coverage)) {
    auto* entry = cache_.find(key);
    std::free(entry->value);
    entry->value = coverage;
  }
  return hasArea ? ImageRef<L8>{width, height, width, coverage} : empty;
}

void Font::blendGlyphCallback(void* context, const GlyphPlacement& glyph) {
  const GlyphBlendContext& c = *static_cast<GlyphBlendContext*>(context);
  const IntRect& b = glyph.box;
  // Fetched (rasterised if new) whether or not the glyph turns out visible.
  const ImageRef<L8> coverage =
      c.font->getGlyphCoverage({glyph.codePoint, glyph.scale, glyph.subX, glyph.subY}, b.width(), b.height());
  if (!coverage.pixels) return;

  const IntRect placed = b.translated(c.originX, c.originY);
  const IntRect clamped = placed.intersected({0, 0, c.target.width, c.target.height});
  if (c.clip.empty() || clamped.empty() || !clamped.overlaps(c.clip)) return;
  const uint32_t r = c.colour.r, g = c.colour.g, bl = c.colour.b;
  for (int32_t y = clamped.y0; y < clamped.y1; ++y) {
    RGBA8* row = c.target.row(y);
    // Read relative to the unclamped box, so that a glyph cut at the left or top edge
    // shows its right or lower part.
    const uint8_t* cov = coverage.row(y - placed.y0);
    for (int32_t x = clamped.x0; x < clamped.x1; ++x) {
      const uint32_t k = cov[x - placed.x0];
      RGBA8& p = row[x];
      p.r = uint8_t((p.r * (255 - k) + r * k + 128) >> 8);
      p.g = uint8_t((p.g * (255 - k) + g * k + 128) >> 8);
      p.b = uint8_t((p.b * (255 - k) + bl * k + 128) >> 8);
      p.a = c.colour.a;
    }
  }
}

void fillText(const ImageRef<RGBA8>& target, Font& font, std::string_view text, float size, float letterSpacing,
              RGBA8 colour, float x, float y, int32_t horizontal, int32_t vertical, const IntRect& clip) {
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  LockGuard guard(font.lock());
  x = clampTextCoordinate(x);
  y = clampTextCoordinate(y);
  const int32_t ix = int32_t(std::floor(x));
  const int32_t iy = int32_t(std::floor(y));
  IntRect box;
  font.forEachGlyph(text, size, letterSpacing, 0.0f, 0.0f, Font::measureCallback, &box);
  GlyphBlendContext context;
  // The box of the drawn shapes is centred, not the sum of the advances: at x 100.3 a box from 2
  // to 42 gives origin 100 - 22 = 78.
  context.originX = horizontal == HorizontalPlacement::centre ? ix - (box.x0 + box.x1) / 2 : ix;
  context.originY = vertical == VerticalPlacement::centre ? iy - (box.y0 + box.y1) / 2 : iy;
  context.font = &font;
  context.target = target;
  context.clip = clip;
  context.colour = colour;
  // Only the fractions go through the layout, since the origin holds the whole pixels. Equal
  // fractions at different places on the image thus find the same cached bitmaps.
  font.forEachGlyph(text, size, letterSpacing, x - float(ix), y - float(iy), Font::blendGlyphCallback, &context);
}

}  // namespace vexel::graphics
