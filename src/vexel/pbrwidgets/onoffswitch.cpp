/*
 * Turns clicks and wheel movements into changes of a bool or integer parameter and draws the
 * result as a lit, tilted face. Input changes the parameter alone; onAnimate reads it back through
 * isOn and moves onAnimation_ towards 0 or 1, and drawPBR mixes colours and depths by that value.
 * A click opens an edit gesture that onStopDrag closes, with armed_ keeping the two paired.
 */
#include "vexel/pbrwidgets/onoffswitch.h"

#include <algorithm>

#include "vexel/core/convert.h"
#include "vexel/graphics/draw.h"
#include "vexel/pbrwidgets/shapes.h"

namespace vexel::pbrwidgets {
namespace {

constexpr uint32_t kKinds = ParamKinds::boolKind | ParamKinds::integerKind;
constexpr int32_t kHoverGlow = 40;

// trunc(a (1 - t) + b t), kept to its low bits as the channel type holds it.
template <typename T>
T mix(T a, T b, float t) {
  // Truncates: from 0 to 200 at t = 0.5 gives 100, and just short of t = 1 gives 199.
  return T(saturateCast<int64_t>(float(a) * (1.0f - t) + float(b) * t));
}

}  // namespace

UIOnOffSwitch::UIOnOffSwitch(gui::UIContext* context, Param param)
    : UIElement(context, gui::ElementFlags::pbr | gui::ElementFlags::animated), param_(param), listener_(*this, *param) {}

bool UIOnOffSwitch::isOn() const {
  requireKind(*param_, kKinds);
  if (BoolParameter* b = param_->asBool()) return b->audioValue();
  // requireKind has let through just the two kinds, so a parameter that is not bool is taken as
  // integer without a null check.
  return param_->asInteger()->audioValue() != 0;
}

void UIOnOffSwitch::toggle() {
  requireKind(*param_, kKinds);
  if (BoolParameter* b = param_->asBool()) {
    b->setFromGUI(!b->value());
  } else {
    IntegerParameter* i = param_->asInteger();
    i->setFromGUI(i->value() != 0 ? 0 : 1);
  }
}

void UIOnOffSwitch::onMouseEnter() {
  param_->beginParamHover();
  setDirtyWhole(gui::UpdateKind::byFlags);
}

void UIOnOffSwitch::onMouseExit() {
  param_->endParamHover();
  setDirtyWhole(gui::UpdateKind::byFlags);
}

int32_t UIOnOffSwitch::onMouseClick(int32_t, int32_t, int32_t, bool, const MouseState& s) {
  // A further click before onStopDrag is refused, otherwise a second beginParamEdit would have no
  // matching end.
  if (!armed_) return gui::ClickResult::notHandled;
  // The gesture stays open until the drag this click starts stops.
  param_->beginParamEdit();
  if (isResetClick(s, false, false)) {
    param_.resetToDefault();
  } else {
    toggle();
  }
  armed_ = false;
  return gui::ClickResult::startDrag;
}

void UIOnOffSwitch::onStopDrag() {
  param_->endParamEdit();
  armed_ = true;
}

bool UIOnOffSwitch::onMouseWheel(int32_t, int32_t, int32_t, int32_t, const MouseState&) {
  // Unlike a click, the wheel starts no drag, so the gesture is scoped to this call. The wheel
  // deltas are ignored.
  EditGesture gesture(*param_);
  toggle();
  return true;
}

void UIOnOffSwitch::onAnimate(double dt, double) {
  // The state is polled on each animation step, and a redraw is requested just when the value has
  // moved.
  if (animateToward(onAnimation_, isOn() ? 1.0f : 0.0f, double(animationRate), dt)) {
    setDirtyWhole(gui::UpdateKind::byFlags);
  }
}

void UIOnOffSwitch::drawPBR(const ImageRef<RGBA8>& diffuse, const ImageRef<L16>& depth,
                            const ImageRef<RGBA8>& materialMap, int32_t areaCount, const IntRect* areas) {
  const float a = onAnimation_;
  uint8_t emission = mix(diffuseOff.a, diffuseOn.a, a);
  if (pointerLook(*this) != PointerLook::idle) emission = brighten(emission, kHoverGlow);
  const RGBA8 face{mix(diffuseOff.r, diffuseOn.r, a), mix(diffuseOff.g, diffuseOn.g, a),
                   mix(diffuseOff.b, diffuseOn.b, a), emission};
  const float w = float(width()), h = float(height());
  // Adding 0.5 rounds to the nearest pixel: with margins of 0.1, a 100 x 40 element has its face
  // from (10, 4) to (90, 36).
  const IntRect faceRect{saturateCast<int32_t>(marginX * w + 0.5f), saturateCast<int32_t>(marginY * h + 0.5f),
                         saturateCast<int32_t>((1.0f - marginX) * w + 0.5f),
                         saturateCast<int32_t>((1.0f - marginY) * h + 0.5f)};
  // The two ends trade depths as the switch moves. With the default depths, a = 0 gives near 30000
  // and far 0, a = 0.5 gives 15000 at both, which is flat, and a = 1 gives near 0 and far 30000.
  const L16 endFar = mix(depthOff, depthOn, a);   // bottom (right) edge
  const L16 endNear = mix(depthOn, depthOff, a);  // top (left) edge
  for (int32_t k = 0; k < areaCount; ++k) {
    const IntRect& area = areas[k];
    if (area.empty()) continue;
    const IntRect f = faceRect.intersected(area);
    if (!f.empty()) {
      if (drawDiffuse) {
        graphics::fillRectAlpha(diffuse, f.x0, f.y0, f.x1, f.y1, face, 1.0f);
      } else if (drawEmissiveOnly) {
        writeEmission(diffuse, f, emission);
      }
      if (drawMaterial) graphics::fillRectAlpha(materialMap, f.x0, f.y0, f.x1, f.y1, material, 1.0f);
    }
    if (!drawDepth) continue;
    // The base covers the whole area, margins included, so it has to be filled before the ramp is
    // written over the face.
    if (fillDepthBase) graphics::fillRectAlphaL16(depth, area.x0, area.y0, area.x1, area.y1, depthBase, 1.0f);
    // The ramp value once per row (or column), written across it.
    const IntRect c = f.intersected({0, 0, depth.width, depth.height});
    if (c.empty()) continue;
    if (orientation == 0) {
      // The ramp is measured on the whole face and not on the clipped part, so neighbouring areas
      // join without a step.
      for (int32_t y = c.y0; y < c.y1; ++y)
        std::fill(depth.row(y) + c.x0, depth.row(y) + c.x1, rampValue(y, faceRect.y0, faceRect.y1, endNear, endFar));
    } else {
      for (int32_t x = c.x0; x < c.x1; ++x) {
        const L16 v = rampValue(x, faceRect.x0, faceRect.x1, endNear, endFar);
        for (int32_t y = c.y0; y < c.y1; ++y) depth.row(y)[x] = v;
      }
    }
  }
}

}  // namespace vexel::pbrwidgets
