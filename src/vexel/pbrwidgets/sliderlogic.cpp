/*
 * Edits a float parameter from forwarded mouse events and keeps the last pointer position for the
 * owner. A click leaves its gesture open across the drag moves, which set values without one of
 * their own; the wheel brackets its own step.
 */
#include "vexel/pbrwidgets/sliderlogic.h"

namespace vexel::pbrwidgets {

int32_t SliderLogic::onMouseClick(int32_t x, int32_t y, int32_t, bool isDoubleClick, const MouseState& s) {
  lastX = x;
  lastY = y;
  // Opened before the reset, so that the reset and the drag after it form one gesture.
  param->beginParamEdit();
  if (isResetClick(s, isDoubleClick, true)) param.resetToDefault();
  return gui::ClickResult::startDrag;
}

void SliderLogic::onMouseDrag(int32_t x, int32_t y, int32_t, int32_t dy, const MouseState& s, float sensitivity) {
  lastX = x;
  lastY = y;
  const double current = param->getNormalized();
  const double target = s.alt ? param->getNormalizedDefault()
                              : current - double(float(dy) / float(owner.height()) * fineFactor(s) * sensitivity);
  double clamped;
  // Ignored and unchanged moves set nothing.
  if (!clamps.apply(float(y), current, target, &clamped) || clamped == current) return;
  param.setNormalized(clamped);
}

bool SliderLogic::onMouseWheel(int32_t, int32_t, int32_t, int32_t wheelY, const MouseState& s, float steps) {
  const double current = param->getNormalized();
  const double target = wheelTarget(*param, current, wheelY, s, steps);
  EditGesture gesture(*param);
  if (target != current) param.setNormalized(target);
  return true;
}

}  // namespace vexel::pbrwidgets
