#pragma once
// A raw-layer element that recolours whatever the elements below drew under it: every pixel's
// R, G and B become offset + a row of the 3 x 3 matrix applied to them; alpha stays.
#include <cstdint>

#include "vexel/gui/element.h"

namespace tolvar::gui {

using vexel::graphics::ImageRef;
using vexel::graphics::IntRect;
using vexel::graphics::RGBA8;

class UIChannelMixer : public vexel::gui::UIElement {
 public:
  bool enabled = true;
  // Rows R, G, B: each the weights of input R, G and B.
  float matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  float offset[3] = {0, 0, 0};

  explicit UIChannelMixer(vexel::gui::UIContext* context);

  void drawRaw(const ImageRef<RGBA8>& image, int32_t areaCount, const IntRect* areas) override;
  // Mixes every pixel of the image in place.
  void applyToImage(const ImageRef<RGBA8>& image) const;
};

}  // namespace tolvar::gui
