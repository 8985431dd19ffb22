/*
 * Runs a slider that forces its rules after every click and wheel event, with no switch to turn
 * this off. While the condition fails, drawing swaps the base slider's colour fields, calls the
 * base method and puts them back.
 */
#include "tolvar/gui/condslider.h"

#include "tolvar/gui/condknob.h"

namespace tolvar::gui {

UICondSlider::UICondSlider(vexel::gui::UIContext* context, Param param) : UISlider(context, param), condition_(this) {}

int32_t UICondSlider::onMouseClick(int32_t x, int32_t y, int32_t button, bool isDoubleClick, const MouseState& s) {
  UISlider::onMouseClick(x, y, button, isDoubleClick, s);
  condition_.applyForcedValues();
  // A drag is reported whatever the base slider returned.
  return vexel::gui::ClickResult::startDrag;
}

bool UICondSlider::onMouseWheel(int32_t x, int32_t y, int32_t wheelX, int32_t wheelY, const MouseState& s) {
  UISlider::onMouseWheel(x, y, wheelX, wheelY, s);
  condition_.applyForcedValues();
  return true;
}

void UICondSlider::drawBufferedPBR(const ImageRef<RGBA8>& diffuse, const ImageRef<L16>& depth,
                                   const ImageRef<RGBA8>& material, const ImageRef<L8>& diffuseOpacity,
                                   const ImageRef<L8>& depthOpacity, const ImageRef<L8>& materialOpacity) {
  if (condition_.isTrue()) {
    UISlider::drawBufferedPBR(diffuse, depth, material, diffuseOpacity, depthOpacity, materialOpacity);
    return;
  }
  // Only this call sees the disabled colours.
  RGBA8* colours[4] = {&handleDiffuse, &trailLit, &trailUnlit, &trailLitBelowBase};
  // The order must match the pointers above, as both arrays share an index.
  const RGBA8 disabled[4] = {disabledHandleDiffuse, disabledTrailLit, disabledTrailUnlit, disabledTrailLitBelowBase};
  RGBA8 saved[4];
  for (int32_t i = 0; i < 4; ++i) {
    // Saved before the overwrite, because greying starts from the original colour.
    saved[i] = *colours[i];
    *colours[i] = greyWhenFalse ? UICondKnob::greyedTrail(saved[i]) : disabled[i];
  }
  UISlider::drawBufferedPBR(diffuse, depth, material, diffuseOpacity, depthOpacity, materialOpacity);
  // Without this, greying would compound with each draw: 128 would become 96, then 72.
  for (int32_t i = 0; i < 4; ++i) *colours[i] = saved[i];
}

}  // namespace tolvar::gui
