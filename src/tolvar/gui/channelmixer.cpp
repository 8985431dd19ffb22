/*
 * Recolours pixels in place: drawRaw crops the image to each area, and applyToImage rewrites the
 * colours there.
 */
#include "tolvar/gui/channelmixer.h"

#include <algorithm>

#include "vexel/core/convert.h"

namespace tolvar::gui {

UIChannelMixer::UIChannelMixer(vexel::gui::UIContext* context)
    : UIElement(context, vexel::gui::ElementFlags::raw) {}

void UIChannelMixer::drawRaw(const ImageRef<RGBA8>& image, int32_t areaCount, const IntRect* areas) {
  if (!enabled) return;
  // Areas must not overlap, or the shared pixels would be mixed twice.
  for (int32_t i = 0; i < areaCount; ++i) applyToImage(image.crop(areas[i]));
}

void UIChannelMixer::applyToImage(const ImageRef<RGBA8>& image) const {
  const float* m = matrix;
  // NaN weights saturate to 0 rather than reaching an undefined conversion.
  auto channel = [](float v) { return uint8_t(std::clamp(vexel::saturateToInt32(v + 0.5f), 0, 255)); };
  for (int32_t y = 0; y < image.height; ++y) {
    RGBA8* row = image.row(y);
    for (int32_t x = 0; x < image.width; ++x) {
      // All three inputs are copied first, because red is overwritten before green and blue are
      // computed.
      const float r = row[x].r, g = row[x].g, b = row[x].b;
      // Offsets use the 0 to 255 scale: identity weights with offset 10 take 250 to 260, clamped
      // to 255.
      row[x].r = channel(((offset[0] + m[0] * r) + m[1] * g) + m[2] * b);
      row[x].g = channel(((offset[1] + m[3] * r) + m[4] * g) + m[5] * b);
      row[x].b = channel(((offset[2] + m[6] * r) + m[7] * g) + m[8] * b);
    }
  }
}

}  // namespace tolvar::gui
