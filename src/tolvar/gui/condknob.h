#pragma once
// A knob enabled by conditions on other parameters: greyed while they fail, optionally deaf
// to the mouse then, and optionally forcing the conditions true when it is touched, so that
// turning a control of a switched-off feature switches the feature on.
#include <cstdint>

#include "tolvar/gui/condlogic.h"
#include "vexel/pbrwidgets/knob.h"

namespace tolvar::gui {

using vexel::graphics::ImageRef;
using vexel::graphics::IntRect;
using vexel::graphics::L16;
using vexel::graphics::RGBA8;
using vexel::gui::MouseState;

class UICondKnob : public vexel::pbrwidgets::UIKnob {
 public:
  // While false: true greys the knob's own colours, false uses the disabled colours below.
  bool greyWhenFalse = true;
  // A click that starts a drag, and every wheel event, then forces the conditions.
  bool forceValuesAfterEdit = false;
  RGBA8 disabledTrailLit{128, 128, 128, 0};
  RGBA8 disabledTrailUnlit{128, 128, 128, 0};
  RGBA8 disabledTrailLitBelowBase{128, 128, 128, 0};
  RGBA8 disabledBodyDiffuse{128, 128, 128, 0};

  UICondKnob(vexel::gui::UIContext* context, Param param);

  bool containsPoint(int32_t x, int32_t y) override;
  int32_t onMouseClick(int32_t x, int32_t y, int32_t button, bool isDoubleClick, const MouseState& s) override;
  bool onMouseWheel(int32_t x, int32_t y, int32_t wheelX, int32_t wheelY, const MouseState& s) override;
  void drawTrail(const ImageRef<RGBA8>& diffuse, const ImageRef<L16>& depth, const ImageRef<RGBA8>& material,
                 int32_t areaCount, const IntRect* areas) override;
  void drawKnobBody(const ImageRef<RGBA8>& diffuse, const ImageRef<L16>& depth, const ImageRef<RGBA8>& material,
                    int32_t areaCount, const IntRect* areas) override;

  // The rule "parameter equals value"; rules combine all-of unless the mode is changed.
  bool addEqualsCondition(Parameter* p, int32_t value);
  // While the condition is false the knob takes no mouse; there is no way back.
  void setDisabledWhenFalse() { disabledWhenFalse_ = true; }
  CondLogic& condition() { return condition_; }

  // The greyed forms of a colour, alpha kept.
  static RGBA8 greyedBody(RGBA8 c);
  static RGBA8 greyedTrail(RGBA8 c);

 private:
  CondLogic condition_;
  bool disabledWhenFalse_ = false;
};

}  // namespace tolvar::gui
