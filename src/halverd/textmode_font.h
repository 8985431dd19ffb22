#pragma once
// The console's built-in 8 x 8 font and its bloom noise table.
#include <cstddef>
#include <cstdint>

namespace halverd {

// A glyph is 8 bytes, one per row from the top, bit 7 the leftmost pixel. A shared range
// shows one glyph for every code point in it.
struct Font8x8Range {
  uint32_t first;
  uint32_t end;  // exclusive
  const uint8_t* glyphs;
  bool shared;
};
extern const Font8x8Range font8x8Ranges[18];

// A question mark, for code points outside every range.
inline constexpr uint8_t kFallbackGlyph[8] = {0x78, 0xCC, 0x0C, 0x18, 0x30, 0x00, 0x30, 0x00};

const uint8_t* findFontGlyph(uint32_t codePoint);

// Read as a 16 x 16 tile for the bloom noise and as a 256-entry line for the chroma noise.
extern const uint8_t bloomNoiseTable[256];

}  // namespace halverd
