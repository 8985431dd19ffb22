#pragma once
// The round marks the pad and the clickable values draw: a colour blended, all four
// channels, at full strength inside an inner radius and fading linearly in the squared
// distance to nothing at the outer radius. Pixel (x, y) is evaluated at the point (x, y).
#include "vexel/graphics/image.h"

namespace tolvar::gui {

// strength is the alpha at full strength in 0..255 (opacity x 255); each pixel's alpha is
// trunc(strength x fade + 0.5), limited to 0..255. The inner radius is kept within
// [0, outer]; non-finite input draws nothing.
void blendSoftDot(const vexel::graphics::ImageRef<vexel::graphics::RGBA8>& target, float cx, float cy, float inner,
                  float outer, vexel::graphics::RGBA8 colour, float strength);

}  // namespace tolvar::gui
