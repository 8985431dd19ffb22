#pragma once
// An indicator that fills its rectangle of the diffuse map with one of two colours (alpha:
// the emission) by a condition's result. It takes no mouse.
#include <cstdint>

#include "tolvar/gui/condlogic.h"

namespace tolvar::gui {

using vexel::graphics::ImageRef;
using vexel::graphics::IntRect;
using vexel::graphics::L16;
using vexel::graphics::RGBA8;

class UICondLED : public vexel::gui::UIElement {
 public:
  RGBA8 colorTrue{255, 140, 220, 215};
  RGBA8 colorFalse{255, 140, 220, 40};

  // The condition starts true, before any rule exists.
  explicit UICondLED(vexel::gui::UIContext* context);

  void drawPBR(const ImageRef<RGBA8>& diffuse, const ImageRef<L16>& depth, const ImageRef<RGBA8>& material,
               int32_t areaCount, const IntRect* areas) override;

  CondLogic& condition() { return condition_; }

 private:
  CondLogic condition_;
};

}  // namespace tolvar::gui
