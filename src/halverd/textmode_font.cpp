/*
 * Scans the ranges in table order, so the first one holding the code point supplies its glyph; a
 * code point in none gets kFallbackGlyph.
 */
#include "halverd/textmode_font.h"

namespace halverd {

// Defines kFont8x8Glyphs and font8x8Ranges, constant-initialised.
#include "font8x8.inc"

const uint8_t bloomNoiseTable[256] = {
#include "bloom_noise.inc"
};

const uint8_t* findFontGlyph(uint32_t codePoint) {
  for (const Font8x8Range& r : font8x8Ranges) {
    if (codePoint >= r.first && codePoint < r.end) {
      return r.shared ? r.glyphs : r.glyphs + size_t(codePoint - r.first) * 8;
    }
  }
  return kFallbackGlyph;
}

}  // namespace halverd
