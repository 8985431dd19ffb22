/*
 * Combines an on/off switch with up to two parameter-equals-value conditions and keeps their joint
 * outcome in the atomic result_. addCondition and each change of a condition parameter run
 * evaluate(), which stores 1 or 0 and asks for a redraw only when that differs from before.
 * Drawing and hit testing read the stored result, while clicks and wheel steps can push the
 * condition parameters to their required values.
 */
#include "tolvar/gui/condswitch.h"

#include <algorithm>

#include "vexel/core/alloc.h"

namespace tolvar::gui {
namespace {

int32_t valueOf(vexel::client::Parameter& p) {
  if (vexel::client::IntegerParameter* i = p.asInteger()) return i->value();
  if (vexel::client::BoolParameter* b = p.asBool()) return b->value() ? 1 : 0;
  vexel::fatalTrap("switch condition on a parameter that is neither integer nor bool");
}

}  // namespace

UICondSwitch::UICondSwitch(vexel::gui::UIContext* context, Param param) : UIOnOffSwitch(context, param) {
  evaluate();
}

UICondSwitch::~UICondSwitch() {
  for (vexel::client::Parameter*& p : conditionParams_) {
    if (p) stopListening(*p, this);
    p = nullptr;
  }
}

void UICondSwitch::addCondition(vexel::client::Parameter* p, int32_t value) {
  // Slots fill in order, 0 then 1, and stay taken until destruction.
  const int32_t slot = conditionParams_[0] == nullptr ? 0 : conditionParams_[1] == nullptr ? 1 : -1;
  if (slot < 0) vexel::fatalTrap("a switch takes two conditions at most");
  vexel::pbrwidgets::requireKind(*p, vexel::pbrwidgets::ParamKinds::integerKind | vexel::pbrwidgets::ParamKinds::boolKind);
  conditionParams_[slot] = p;
  conditionValues_[slot] = value;
  // The slot is filled first, because onParameterChanged ignores a parameter it finds in neither
  // slot; evaluate() then covers a value that already fails.
  listenTo(*p, this);
  evaluate();
}

void UICondSwitch::evaluate() {
  int32_t result = 1;
  for (int32_t i = 0; i < 2 && result == 1; ++i)
    if (conditionParams_[i] && valueOf(*conditionParams_[i]) != conditionValues_[i]) result = 0;
  // result_ starts at -1, so the constructor's evaluation, which yields 1 without conditions, also
  // counts as a change.
  if (result_.exchange(result) != result) setDirtyWhole(vexel::gui::UpdateKind::byFlags);
}

void UICondSwitch::onParameterChanged(vexel::client::Parameter* p) {
  if (p == conditionParams_[0] || p == conditionParams_[1]) evaluate();
}

bool UICondSwitch::containsPoint(int32_t x, int32_t y) {
  if (disabledWhenFalse_ && conditionResult() != 1) return false;
  return UIOnOffSwitch::containsPoint(x, y);
}

void UICondSwitch::applyForcedValues() {
  for (int32_t i = 0; i < 2; ++i) {
    vexel::client::Parameter* p = conditionParams_[i];
    // A condition that already holds is skipped, so its parameter gets no empty edit gesture.
    if (!p || valueOf(*p) == conditionValues_[i]) continue;
    vexel::pbrwidgets::EditGesture gesture(*p);
    if (vexel::client::IntegerParameter* n = p->asInteger()) {
      n->setFromGUI(std::clamp(conditionValues_[i], n->minimum(), n->maximum()));
    } else {
      p->asBool()->setFromGUI(conditionValues_[i] > 0);
    }
  }
}

int32_t UICondSwitch::onMouseClick(int32_t x, int32_t y, int32_t button, bool isDoubleClick, const MouseState& s) {
  const int32_t r = UIOnOffSwitch::onMouseClick(x, y, button, isDoubleClick, s);
  // Values are forced only after the base switch has answered the click with a drag start.
  if (r == vexel::gui::ClickResult::startDrag && forceValuesOnClick) applyForcedValues();
  return r;
}

bool UICondSwitch::onMouseWheel(int32_t, int32_t, int32_t, int32_t, const MouseState&) {
  {
    // The inner scope ends the switch's own gesture before applyForcedValues opens others; the
    // wheel's direction is ignored, so up and down both toggle.
    vexel::pbrwidgets::EditGesture gesture(param());
    toggle();
  }
  if (forceValuesOnClick) applyForcedValues();
  return true;
}

void UICondSwitch::drawPBR(const ImageRef<RGBA8>& diffuse, const ImageRef<L16>& depth, const ImageRef<RGBA8>& material,
                           int32_t areaCount, const IntRect* areas) {
  if (conditionResult() == 1) {
    UIOnOffSwitch::drawPBR(diffuse, depth, material, areaCount, areas);
    return;
  }
  // Only this call sees the disabled colours.
  const RGBA8 on = diffuseOn, off = diffuseOff;
  diffuseOn = disabledDiffuseOn;
  diffuseOff = disabledDiffuseOff;
  UIOnOffSwitch::drawPBR(diffuse, depth, material, areaCount, areas);
  diffuseOn = on;
  diffuseOff = off;
}

}  // namespace tolvar::gui
