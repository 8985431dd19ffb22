#pragma once
// A slider enabled by a condition: greyed (or drawn in its disabled colours) while the
// condition fails, and forcing the condition true after every click and wheel step.
#include <cstdint>

#include "tolvar/gui/condlogic.h"
#include "vexel/pbrwidgets/slider.h"

namespace tolvar::gui {

using vexel::graphics::ImageRef;
using vexel::graphics::L16;
using vexel::graphics::L8;
using vexel::graphics::RGBA8;
using vexel::gui::MouseState;

class UICondSlider : public vexel::pbrwidgets::UISlider {
 public:
  bool greyWhenFalse = true;
  RGBA8 disabledHandleDiffuse{128, 128, 128, 0};
  RGBA8 disabledTrailLit{128, 128, 128, 0};
  RGBA8 disabledTrailUnlit{128, 128, 128, 0};
  RGBA8 disabledTrailLitBelowBase{128, 128, 128, 0};

  // The condition starts true, before any rule exists.
  UICondSlider(vexel::gui::UIContext* context, Param param);

  int32_t onMouseClick(int32_t x, int32_t y, int32_t button, bool isDoubleClick, const MouseState& s) override;
  bool onMouseWheel(int32_t x, int32_t y, int32_t wheelX, int32_t wheelY, const MouseState& s) override;
  void drawBufferedPBR(const ImageRef<RGBA8>& diffuse, const ImageRef<L16>& depth, const ImageRef<RGBA8>& material,
                       const ImageRef<L8>& diffuseOpacity, const ImageRef<L8>& depthOpacity,
                       const ImageRef<L8>& materialOpacity) override;

  CondLogic& condition() { return condition_; }

 private:
  CondLogic condition_;
};

}  // namespace tolvar::gui
