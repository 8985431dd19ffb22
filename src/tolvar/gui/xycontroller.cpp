/*
 * Edits two parameters at once from a pointer position and draws the pad. normalizedX and
 * normalizedY turn pixels into values, pixelX and pixelY turn them back over the same travel, so
 * the handle sits where the pointer put it. A click chooses the locks and opens both edits, drags
 * change the axes that are not locked, and onStopDrag closes both edits. drawRaw reads the
 * parameters, the locks and the last mouse position.
 */
#include "tolvar/gui/xycontroller.h"

#include <algorithm>

#include "tolvar/gui/condlogic.h"
#include "tolvar/gui/softdot.h"
#include "vexel/graphics/draw.h"
#include "vexel/gui/context.h"

namespace tolvar::gui {

namespace {

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

struct HandleLook {
  RGBA8 colour;
  float radius;
  float opacity;
};

// The glow and the handle at (x, y), every alpha scaled by `scale`.
void glowAt(const ImageRef<RGBA8>& view, float x, float y, const HandleLook& look, float scale) {
  // The glow fades from the centre out to five radii at a fifth of the handle's opacity: opacity 1
  // and scale 1 give an alpha of 51 at the centre.
  blendSoftDot(view, x, y, 0.0f, 5.0f * look.radius, look.colour, 255.0f * look.opacity * 0.2f * scale);
}

void handleAt(const ImageRef<RGBA8>& view, float x, float y, const HandleLook& look, float scale) {
  // The extra pixel of outer radius gives the disc a soft rim.
  blendSoftDot(view, x, y, look.radius, look.radius + 1.0f, look.colour, 255.0f * look.opacity * scale);
}

}  // namespace

// x and y must not be null; enable may be, and then no listener is created for it.
UIXYController::UIXYController(vexel::gui::UIContext* context, FloatParameter* x, FloatParameter* y,
                               BoolParameter* enable)
    : UIElement(context, vexel::gui::ElementFlags::raw),
      paramX_(x),
      paramY_(y),
      paramEnable_(enable),
      listenerX_(*this, *x),
      listenerY_(*this, *y) {
  if (enable) listenerEnable_.emplace(*this, *enable);
}

// A pad of 9 pixels or less has no travel: every point maps to the middle, and back.
float UIXYController::normalizedX(float x) const {
  // With a margin of 4, a width of 109 leaves 100 pixels of travel, so x = 29 gives 0.25.
  // Positions inside the margins are limited to 0 or 1.
  const float travel = float(width()) - 1.0f - 2.0f * margin;
  return travel > 0.0f ? clamp01((x - margin) / travel) : 0.5f;
}

float UIXYController::normalizedY(float y) const {
  const float travel = float(height()) - 1.0f - 2.0f * margin;
  // Flipped because y grows downwards: at height 109 and margin 4, y = 29 gives 0.75, and
  // pixelY(0.75) leads back to 29.
  return travel > 0.0f ? clamp01(1.0f - (y - margin) / travel) : 0.5f;
}

float UIXYController::pixelX(float normalized) const {
  const float travel = float(width()) - 1.0f - 2.0f * margin;
  if (!(travel > 0.0f)) return (float(width()) - 1.0f) * 0.5f;
  return std::clamp(margin + travel * normalized, margin, margin + travel);
}

float UIXYController::pixelY(float normalized) const {
  const float travel = float(height()) - 1.0f - 2.0f * margin;
  if (!(travel > 0.0f)) return (float(height()) - 1.0f) * 0.5f;
  return std::clamp(margin + travel * (1.0f - normalized), margin, margin + travel);
}

// The far edges count as inside: x may equal width() and y may equal height().
bool UIXYController::isInsideInclusive(int32_t x, int32_t y) const {
  return x >= 0 && x <= width() && y >= 0 && y <= height();
}

// The hint line names the pad by its X parameter.
void UIXYController::onMouseEnter() { paramX_->beginParamHover(); }

void UIXYController::onMouseExit() {
  paramX_->endParamHover();
  setDirtyWhole(vexel::gui::UpdateKind::byFlags);
}

void UIXYController::onMouseMove(int32_t x, int32_t y, int32_t, int32_t, const MouseState&) {
  mouseX_ = x;
  mouseY_ = y;
  setDirtyWhole(vexel::gui::UpdateKind::byFlags);
}

// The locks are honoured here, so jumps to the pointer and resets to the defaults both leave a
// locked axis alone.
void UIXYController::setTargets(float x, float y) {
  if (!lockY_) paramY_->setFromGUINormalized(y);
  if (!lockX_) paramX_->setFromGUINormalized(x);
}

// Both edits stay open until the drag ends.
int32_t UIXYController::onMouseClick(int32_t x, int32_t y, int32_t button, bool, const MouseState& s) {
  if (paramEnable_) CondRule{.kind = CondKind::equal, .param = paramEnable_, .compareValue = 1.0}.force();
  // Cleared on each click, so a lock lasts for one drag. With axisLocking, the right button locks
  // X, or Y if ctrl is held.
  lockX_ = lockY_ = false;
  if (axisLocking && button == vexel::gui::MouseButton::right) (s.ctrl ? lockY_ : lockX_) = true;
  paramX_->beginParamEdit();
  paramY_->beginParamEdit();
  // An alt click sends the axes that are not locked to their defaults.
  if (s.alt) {
    setTargets(float(paramX_->getNormalizedDefault()), float(paramY_->getNormalizedDefault()));
  } else {
    setTargets(normalizedX(float(x)), normalizedY(float(y)));
  }
  return vexel::gui::ClickResult::startDrag;
}

void UIXYController::onStopDrag() {
  paramX_->endParamEdit();
  paramY_->endParamEdit();
}

// Shift is fine mode (ctrl chooses the locked axis): a fifth of the width and a tenth of
// the height per pixel's worth of travel.
void UIXYController::onMouseDrag(int32_t x, int32_t y, int32_t dx, int32_t dy, const MouseState& s) {
  mouseX_ = x;
  mouseY_ = y;
  // With alt held the values stay put; otherwise the first movement after an alt click would
  // overwrite the defaults just set.
  if (s.alt) return;
  if (!s.shift) {
    setTargets(normalizedX(float(x)), normalizedY(float(y)));
    return;
  }
  const int32_t w = width(), h = height();
  // Both sizes are divisors below.
  if (w == 0 || h == 0) return;
  // Fine mode adds to the current value instead of following the pointer. On a 200 x 200 pad, 10
  // pixels up adds 10 x 0.1 / 200 = 0.005 to Y, and 10 pixels to the right adds 0.01 to X.
  if (!lockY_) paramY_->setFromGUINormalized(float(clamp01(paramY_->getNormalized() + double(dy) * -0.1 / double(h))));
  if (!lockX_) paramX_->setFromGUINormalized(float(clamp01(paramX_->getNormalized() + double(dx) * 0.2 / double(w))));
}

void UIXYController::drawRaw(const ImageRef<RGBA8>& image, int32_t areaCount, const IntRect* areas) {
  const vexel::gui::UIContext* c = context();
  const bool enabled = paramEnable_ ? paramEnable_->value() : true;
  const bool dragged = c->dragged() == this, hovered = c->hovered() == this;
  const float w = float(width()), h = float(height());
  const float hx = pixelX(float(paramX_->getNormalized())), hy = pixelY(float(paramY_->getNormalized()));
  // The ghost previews a click, so it is left out during a drag and while the last known pointer
  // position is outside the pad.
  const bool ghost = hovered && !dragged && isInsideInclusive(mouseX_, mouseY_);
  // Going through the normalized value and back limits the ghost to the travel: with a margin of
  // 4, a pointer at x = 0 shows it at x = 4.
  const float gx = pixelX(normalizedX(float(mouseX_))), gy = pixelY(normalizedY(float(mouseY_)));
  const HandleLook look{handleColor, handleRadius, handleOpacity};
  // A faint white layer over the whole area: 0.005 when enabled, 0.02 when disabled but hovered,
  // none otherwise.
  const float wash = enabled ? 0.005f : hovered ? 0.02f : 0.0f;
  for (int32_t i = 0; i < areaCount; ++i) {
    const IntRect& a = areas[i];
    const ImageRef<RGBA8> view = image.crop(a);
    if (view.width <= 0 || view.height <= 0) continue;
    // The view starts at the area's corner, so element coordinates are shifted by it: in an area
    // with x0 = 40, a handle at x = 50 is drawn at 10.
    const float ox = -float(a.x0), oy = -float(a.y0);
    if (axisLocking && dragged) {
      // Thickness and inset are fractions of the height for both guides: at height 200 an inset of
      // 0.1 leaves 20 pixels free at each end. A locked X gives a vertical line through the
      // handle, the path it can still move along.
      const float t = guideThickness * h, g = guideInset * h;
      if (lockX_)
        vexel::graphics::fillRectFloat(view, hx - t / 2 + ox, g + oy, hx + t / 2 + ox, h - g + oy, guideColor,
                                       guideOpacity);
      if (lockY_)
        vexel::graphics::fillRectFloat(view, g + ox, hy - t / 2 + oy, w - g + ox, hy + t / 2 + oy, guideColor,
                                       guideOpacity);
    }
    // The handle is drawn over its own glow, and the ghost follows at half strength. When the pad
    // is disabled the glow of the real handle is dropped.
    if (enabled && drawGlow) glowAt(view, hx + ox, hy + oy, look, 1.0f);
    handleAt(view, hx + ox, hy + oy, look, 1.0f);
    if (ghost) {
      if (drawGlow) glowAt(view, gx + ox, gy + oy, look, 0.5f);
      handleAt(view, gx + ox, gy + oy, look, 0.5f);
    }
    if (wash > 0.0f)
      vexel::graphics::fillRectFloat(view, 0.0f, 0.0f, float(view.width), float(view.height), {255, 255, 255, 255},
                                     wash);
  }
}

}  // namespace tolvar::gui
