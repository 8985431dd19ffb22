#pragma once
// Character art for the console: REXPaint .xp layers in a gzip member, decoded once per
// art and palette into console cells.
#include <cstddef>
#include <cstdint>

#include "vexel/graphics/image.h"

namespace halverd {

// IBM code page 437 with its graphic characters in 0x00 to 0x1F and 0x7F.
extern const uint32_t cp437ToUnicode[256];

// Largest uncompressed art and largest decoded image; bigger claims fail the decode.
inline constexpr uint32_t kMaxXPInflatedBytes = 16u << 20;
inline constexpr int64_t kMaxXPImageCells = int64_t(1) << 22;

// 32-bit FNV-1a over the data, then over the 16 palette entries' R, G, B, A bytes.
uint32_t hashXPKey(const uint8_t* data, size_t length, const vexel::graphics::RGBA8* palette);

// The palette entry nearest to a colour by 3 dR^2 + 4 dG^2 + 2 dB^2; ties go to the lower index.
uint8_t nearestPaletteIndex(uint8_t r, uint8_t g, uint8_t b, const vexel::graphics::RGBA8* palette);

}  // namespace halverd
