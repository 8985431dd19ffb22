#pragma once
// PNG: reading through stb_image with the pixel density of the pHYs chunk, and a writer
// of its own over zlib.
#include <cstddef>
#include <cstdint>

#include "tinct/plugin.h"

namespace tinct::plugins {

bool loadPNG(TinctImage& image, const TinctIOCallbacks& io, void* handle, int32_t imageIndex,
             uint32_t flags, void* userData);
bool detectPNG(const TinctIOCallbacks& io, void* handle);
// Writes l8, la8, rgb8, rgba8 or their 16-bit forms. Flags: bit 0x10 forces filter type 0,
// the low 4 bits are the compression level plus one (0: level 5).
bool savePNG(const TinctImage& image, const TinctIOCallbacks& io, void* handle, int32_t imageIndex,
             uint32_t flags);

// A complete PNG file in a malloc'd block, or null. filterType 0 to 4 forces that filter,
// anything else chooses per row; a negative level means 6.
uint8_t* writePNGToMemory(const uint8_t* pixels, int32_t pitch, int32_t width, int32_t height,
                          int32_t channels, bool sixteenBit, int32_t filterType, int32_t level,
                          size_t* outLength);

}  // namespace tinct::plugins
