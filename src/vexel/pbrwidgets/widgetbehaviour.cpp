/*
 * Implements the editing, animation and redraw rules the parameter widgets share. Sets and resets
 * first check the parameter's kind against the widget's mask, then dispatch to the typed
 * parameter. Drag and wheel helpers only compute normalized targets and leave the set to the
 * caller. RedrawOnChange splits its work: a parameter notice merely raises a flag, settle compares
 * the value and marks the owner, and afterFrame catches changes that arrived since that settle.
 */
#include "vexel/pbrwidgets/widgetbehaviour.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "vexel/core/alloc.h"
#include "vexel/gui/context.h"

namespace vexel::pbrwidgets {
namespace {

uint32_t kindBit(const Parameter& p) {
  switch (p.kind()) {
    case client::ParameterKind::Bool:
      return ParamKinds::boolKind;
    case client::ParameterKind::Integer:
    case client::ParameterKind::Enum:
      return ParamKinds::integerKind;
    case client::ParameterKind::Float:
      return ParamKinds::floatKind;
  }
  return 0;
}

}  // namespace

void requireKind(const Parameter& p, uint32_t kinds) {
  if ((kindBit(p) & kinds) == 0) fatalTrap("widget bound to a parameter kind it does not support");
}

void setNormalizedFromGUI(Parameter& p, uint32_t kinds, double normalized) {
  // The mask drops the bool kind, so a bool parameter traps here even if the widget supports it,
  // and the else branch can rely on an integer.
  requireKind(p, kinds & (ParamKinds::floatKind | ParamKinds::integerKind));
  if (FloatParameter* f = p.asFloat()) {
    f->setFromGUINormalized(normalized);
  } else {
    p.asInteger()->setFromGUINormalized(normalized);
  }
}

void resetToDefaultFromGUI(Parameter& p, uint32_t kinds) {
  requireKind(p, kinds);
  if (FloatParameter* f = p.asFloat()) {
    f->setFromGUI(f->defaultValue());
  } else if (IntegerParameter* i = p.asInteger()) {
    i->setFromGUI(i->defaultValue());
  } else {
    BoolParameter* b = p.asBool();
    b->setFromGUI(b->defaultValue());
  }
}

bool DragClamps::apply(float y, double start, double target, double* clamped) {
  // Rows grow downward, so beyond the zero point means below it and beyond the one point means
  // above it. If a drag reached 0 at row 80, row 81 is ignored and row 80 counts again.
  if (y > zeroY || y < oneY) return false;
  // The start test records only the move that first reaches the limit; later moves at the limit
  // leave the point where it was.
  if (target <= 0.0 && start > 0.0) zeroY = y;
  if (target >= 1.0 && start < 1.0) oneY = y;
  const double c = std::min(1.0, std::max(0.0, target));
  // Once the value has left a limit, its clamp point is dropped.
  if (c > 0.0) zeroY = std::numeric_limits<float>::infinity();
  if (c < 1.0) oneY = -std::numeric_limits<float>::infinity();
  *clamped = c;
  return true;
}

double wheelTarget(Parameter& p, double current, int32_t wheelY, const MouseState& s, float floatSteps) {
  double steps;
  float factor = 1.0f;
  if (const IntegerParameter* i = p.asInteger()) {
    // A step of one value in the normalized view; 1 / (values) could not move a
    // two-valued parameter down, as its rounding lands back on the same value.
    steps = std::max(1.0, double(i->maximum()) - double(i->minimum()));
  } else {
    steps = floatSteps;
    factor = fineFactor(s);
  }
  const float notches = float(wheelY) * factor;
  return std::min(1.0, std::max(0.0, double(notches) / steps + current));
}

bool animateToward(float& value, float target, double rate, double dt) {
  // The exponential makes the approach independent of frame length: two steps of dt / 2 land where
  // one of dt does. From 0 toward 1 at rate 30, dt = 0.01 gives about 0.26.
  const double e = std::exp(-rate * dt);
  const float a = float(double(value) * e + double(target) * (1.0 - e));
  // Written as a negation so that a NaN step is also rejected and never stored.
  if (!(std::fabs(a - value) > 0.001f)) return false;
  value = a;
  return true;
}

PointerLook pointerLook(const UIElement& e) {
  const gui::UIContext* c = e.context();
  if (c->dragged() == &e) return PointerLook::dragged;
  if (c->hovered() == &e) return PointerLook::hovered;
  return PointerLook::idle;
}

void writeEmission(const ImageRef<RGBA8>& diffuse, const IntRect& r, uint8_t emission) {
  const IntRect c = r.intersected({0, 0, diffuse.width, diffuse.height});
  for (int32_t y = c.y0; y < c.y1; ++y) {
    RGBA8* row = diffuse.row(y);
    for (int32_t x = c.x0; x < c.x1; ++x) row[x].a = emission;
  }
}

RedrawOnChange::RedrawOnChange(UIElement& owner, Parameter& p)
    : gui::PendingChange(owner.context()->pendingChanges()), owner_(owner), p_(p) {
  owner_.listenTo(p_, this);
}

void RedrawOnChange::onParameterChanged(Parameter*) {
  if (notices_.changed(p_)) raise();
}

void RedrawOnChange::settle() {
  // The count before the value: a change between the two reads makes the frame remark.
  noticesAtSettle_ = notices_.count();
  // Comparing bit patterns keeps the test exact, and an unchanged NaN matches itself instead of
  // marking the owner at every tick.
  const uint64_t bits = std::bit_cast<uint64_t>(p_.getNormalized());
  if (marked_ && !remark_ && bits == markedBits_) return;
  markedBits_ = bits;
  marked_ = true;
  remark_ = false;
  owner_.setDirtyWhole(gui::UpdateKind::byFlags);
}

void RedrawOnChange::afterFrame() {
  // Widgets draw the live value, so a change that came after the settle may be on screen.
  if (notices_.count() != noticesAtSettle_) remark_ = true;
}

}  // namespace vexel::pbrwidgets
