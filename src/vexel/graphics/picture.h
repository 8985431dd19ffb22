#pragma once
// Pre-drawn pictures on a layer: fitting a bitmap to an element's size (rows copied when the
// sizes already agree, otherwise resampled with clamped edges) and blending it by its alpha.
#include <cstdint>

#include "vexel/graphics/image.h"

namespace vexel::graphics {

// Copies or resamples `from` into `to` (layout, data type and filter of the resizer). False
// when the resizer refused, in which case `to` is cleared to transparent black.
bool fitPicture(const ImageRef<RGBA8>& from, const ImageRef<RGBA8>& to, int32_t layout, int32_t dataType,
                int32_t filter);
bool fitPicture(const ImageRef<L16>& from, const ImageRef<L16>& to, int32_t layout, int32_t dataType, int32_t filter);
bool fitPicture(const ImageRef<RGBA16>& from, const ImageRef<RGBA16>& to, int32_t layout, int32_t dataType,
                int32_t filter);

// Every pixel of `area` (target coordinates, clipped to the target and to the picture)
// becomes floor((S * a + D * (255 - a)) / 255) on all four channels, S being the picture's
// pixel at the same place shifted by (pictureX, pictureY) and a its alpha.
void blendPicture(const ImageRef<RGBA8>& target, const IntRect& area, const ImageRef<RGBA8>& picture,
                  int32_t pictureX = 0, int32_t pictureY = 0);

// The canvas's colour word: R in the low byte.
constexpr uint32_t packRGBA8(RGBA8 c) {
  return uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16 | uint32_t(c.a) << 24;
}

}  // namespace vexel::graphics
