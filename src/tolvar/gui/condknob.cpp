/*
 * Lets a condition choose a knob's colours and, if configured, block its mouse input. Clicks and
 * wheel events go to the base knob first and may then force the rules. Both drawing methods read
 * the condition's current result, so no copy of it has to be kept in step here.
 */
#include "tolvar/gui/condknob.h"

namespace tolvar::gui {

UICondKnob::UICondKnob(vexel::gui::UIContext* context, Param param) : UIKnob(context, param), condition_(this) {}

// Truncates: 255 becomes 229.
RGBA8 UICondKnob::greyedBody(RGBA8 c) {
  auto dim = [](uint8_t v) { return uint8_t(float(v) * 0.9f); };
  return {dim(c.r), dim(c.g), dim(c.b), c.a};
}

// White gives (765 + 1) >> 2 = 191, so the grey is darker than a true average and cannot overflow
// a byte.
RGBA8 UICondKnob::greyedTrail(RGBA8 c) {
  // A quarter of the sum, as the look was tuned with.
  const uint8_t g = uint8_t((uint32_t(c.r) + c.g + c.b + 1) >> 2);
  return {g, g, g, c.a};
}

bool UICondKnob::addEqualsCondition(Parameter* p, int32_t value) { return condition_.addEqualsCondition(p, value); }

bool UICondKnob::containsPoint(int32_t x, int32_t y) {
  // Failing the hit test here comes before the base knob's own shape test.
  if (disabledWhenFalse_ && condition_.isFalse()) return false;
  return UIKnob::containsPoint(x, y);
}

int32_t UICondKnob::onMouseClick(int32_t x, int32_t y, int32_t button, bool isDoubleClick, const MouseState& s) {
  const int32_t r = UIKnob::onMouseClick(x, y, button, isDoubleClick, s);
  // Clicks that do not start a drag leave the other parameters alone.
  if (r == vexel::gui::ClickResult::startDrag && forceValuesAfterEdit) condition_.applyForcedValues();
  return r;
}

bool UICondKnob::onMouseWheel(int32_t x, int32_t y, int32_t wheelX, int32_t wheelY, const MouseState& s) {
  UIKnob::onMouseWheel(x, y, wheelX, wheelY, s);
  if (forceValuesAfterEdit) condition_.applyForcedValues();
  // Reports the event as handled whatever the base knob returned.
  return true;
}

void UICondKnob::drawTrail(const ImageRef<RGBA8>& diffuse, const ImageRef<L16>&, const ImageRef<RGBA8>&,
                           int32_t areaCount, const IntRect* areas) {
  if (condition_.isTrue()) {
    drawTrailWith({trailLit, trailUnlit, trailLitBelowBase}, diffuse, areaCount, areas);
  } else if (greyWhenFalse) {
    drawTrailWith({greyedTrail(trailLit), greyedTrail(trailUnlit), greyedTrail(trailLitBelowBase)}, diffuse,
                  areaCount, areas);
  } else {
    // These colours are used as they stand, without greying.
    drawTrailWith({disabledTrailLit, disabledTrailUnlit, disabledTrailLitBelowBase}, diffuse, areaCount, areas);
  }
}

void UICondKnob::drawKnobBody(const ImageRef<RGBA8>& diffuse, const ImageRef<L16>& depth,
                              const ImageRef<RGBA8>& material, int32_t areaCount, const IntRect* areas) {
  const RGBA8 body = condition_.isTrue() ? bodyDiffuse : greyWhenFalse ? greyedBody(bodyDiffuse) : disabledBodyDiffuse;
  drawBodyWith(body, diffuse, depth, material, areaCount, areas);
}

}  // namespace tolvar::gui
