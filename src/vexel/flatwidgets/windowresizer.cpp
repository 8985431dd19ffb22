/*
 * Turns mouse drags on a corner grip into window size requests and paints the grip. A click
 * records the window size, each drag step adds to a running motion and asks for the resulting
 * size, and a refusal starts a timer. The animation step runs that timer down, and the colour
 * choice reads it at every drawing.
 */
#include "vexel/flatwidgets/windowresizer.h"

#include <algorithm>

#include "vexel/gui/context.h"

namespace vexel::flatwidgets {
namespace {

// Red takes the lowest byte and alpha the highest: {255, 96, 96, 200} becomes 0xC86060FF.
uint32_t packed(RGBA8 c) { return uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16 | uint32_t(c.a) << 24; }

}  // namespace

UIWindowResizer::UIWindowResizer(gui::UIContext* context)
    : UIElement(context, gui::ElementFlags::raw | gui::ElementFlags::animated) {
  setDragCursor(kResizeCursor);
  setHoverCursor(kResizeCursor);
}

bool UIWindowResizer::containsPoint(int32_t x, int32_t y) {
  if (!context()->isUIResizable()) return false;
  // The unsigned casts fold the lower bound into one comparison: -1 becomes 4294967295 and fails.
  return uint32_t(x) < uint32_t(width()) && uint32_t(y) < uint32_t(height());
}

int32_t UIWindowResizer::onMouseClick(int32_t, int32_t, int32_t, bool, const gui::MouseState&) {
  setDirtyWhole(gui::UpdateKind::byFlags);
  const gui::UISize window = context()->getWindowSize();
  dragStartWidth_ = window.width;
  dragStartHeight_ = window.height;
  // Without this reset the previous drag's motion would be added to the new start size.
  motionX_ = motionY_ = 0;
  return gui::ClickResult::startDrag;
}

void UIWindowResizer::onMouseDrag(int32_t, int32_t, int32_t dx, int32_t dy, const gui::MouseState&) {
  // Start size plus the whole motion, so the handle follows the mouse through refusals.
  motionX_ += dx;
  motionY_ += dy;
  int32_t w = dragStartWidth_ + motionX_, h = dragStartHeight_ + motionY_;
  context()->getNearestValidSize(&w, &h);
  if (!context()->requestUIResize(w, h)) refusalTimer_ = refusalDuration;
}

void UIWindowResizer::onAnimate(double dt, double) {
  if (!(refusalTimer_ > 0.0f)) return;
  refusalTimer_ = float(std::max(0.0, double(refusalTimer_) - dt));
  // Also runs on the step that reaches zero, so the warning colour is painted over.
  setDirtyWhole(gui::UpdateKind::byFlags);
}

RGBA8 UIWindowResizer::currentColor() const {
  gui::UIContext& c = *context();
  if (refusalTimer_ > 0.0f) return refusedColor;
  if (c.dragged() == this) return draggedColor;
  if (c.hovered() == this) return hoveredColor;
  return normalColor;
}

void UIWindowResizer::drawRaw(const ImageRef<RGBA8>& image, int32_t areaCount, const IntRect* areas) {
  const float w = float(width()), h = float(height());
  const uint32_t colour = packed(currentColor());
  for (int32_t i = 0; i < areaCount; ++i) {
    const IntRect& r = areas[i];
    if (r.empty()) continue;
    // The canvas covers just this area of the image, and the translation lets the path below keep
    // element coordinates.
    canvas_.initialize({r.width(), r.height(), image.pitch, image.row(r.y0) + r.x0});
    canvas_.translate(-float(r.x0), -float(r.y0));
    canvas_.setFillColor(colour);
    canvas_.beginPath();
    // Three bands below the diagonal, in s = x / W + y / H: [1, 6/5], [7/5, 8/5] and [9/5, 2].
    canvas_.moveTo(0, h);
    canvas_.lineTo(w, 0);
    canvas_.lineTo(w, h / 5);
    canvas_.lineTo(w / 5, h);
    canvas_.closePath();
    canvas_.moveTo(2 * w / 5, h);
    canvas_.lineTo(w, 2 * h / 5);
    canvas_.lineTo(w, 3 * h / 5);
    canvas_.lineTo(3 * w / 5, h);
    canvas_.closePath();
    // The last band is a triangle, since s = 2 is met only at the corner (w, h).
    canvas_.moveTo(4 * w / 5, h);
    canvas_.lineTo(w, 4 * h / 5);
    canvas_.lineTo(w, h);
    canvas_.closePath();
    canvas_.fill();
  }
}

}  // namespace vexel::flatwidgets
