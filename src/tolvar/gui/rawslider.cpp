/*
 * Maps pointer positions to a normalized value along a straight track and paints the result
 * through a vector canvas. pointOf and trackPosition are inverses built on the same margin, so
 * clicks, the handle and the hover indicator agree on where a value lies. A click opens a
 * parameter edit, drags move the value relative to where it stands, and onStopDrag closes the
 * edit. Pointer events and parameter notices mark the element dirty; drawRaw then reads the
 * parameter and the last mouse position afresh.
 */
#include "tolvar/gui/rawslider.h"

#include <algorithm>

#include "vexel/graphics/picture.h"
#include "vexel/gui/context.h"

namespace tolvar::gui {

using vexel::gui::MouseState;
using vexel::pbrwidgets::EditGesture;
using vexel::pbrwidgets::PointerLook;

// One listener serves both parameters, and the destructor has to undo the same two registrations.
// param must not be null, since it is bound to a reference here.
UIRawSlider::UIRawSlider(vexel::gui::UIContext* context, vexel::client::FloatParameter* param,
                         vexel::client::BoolParameter* enable)
    : UIElement(context, vexel::gui::ElementFlags::raw | vexel::gui::ElementFlags::animated),
      param_(*param),
      enable_(enable) {
  listenTo(param_, &listener_);
  if (enable_) listenTo(*enable_, &listener_);
}

UIRawSlider::~UIRawSlider() {
  stopListening(param_, &listener_);
  if (enable_) stopListening(*enable_, &listener_);
  canvas_.destroy();
}

// The extent across the track. Handle, bar and distance settings are fractions of it.
float UIRawSlider::thickness() const { return float(vertical ? width() : height()); }

// Room kept at each end so that the fully grown handle fits. It uses activeSize and not the
// animated size, otherwise the track would shift while the handle grows. At thickness 20 and the
// default sizes a circle needs 20 x 0.3 = 6 pixels, a rectangle 6 x 1.7 = 10.2.
float UIRawSlider::margin() const {
  const float f = handleStyle == RawSliderHandle::rectangle ? handleAspect : 1.0f;
  return thickness() * activeSize * f;
}

bool UIRawSlider::enabled() const { return !enable_ || enable_->value(); }

// t is not clamped here. A vertical 20 x 100 slider with margin 6 puts t = 0 at y = 94, t = 1 at y
// = 6 and t = 0.25 at y = 72.
Point UIRawSlider::pointOf(double t) const {
  const double w = width(), h = height(), m = margin();
  const Point p0 = vertical ? Point{w / 2, h - m} : Point{m, h / 2};
  const Point p1 = vertical ? Point{w / 2, m} : Point{w - m, h / 2};
  return {p0.x + t * (p1.x - p0.x), p0.y + t * (p1.y - p0.y)};
}

double UIRawSlider::trackPosition(int32_t x, int32_t y) const {
  const double m = margin();
  // A slider too small for its margins has no track: every point is its start.
  const double length = (vertical ? height() : width()) - 2 * m;
  if (!(length > 0)) return 0.0;
  // y grows downwards while the value grows upwards, hence the flip: with height 100 and margin 6,
  // y = 72 gives 1 - 66 / 88 = 0.25. Points beyond the track's ends are limited to 0 or 1.
  const double t = vertical ? 1.0 - (y - m) / length : (x - m) / length;
  return std::clamp(t, 0.0, 1.0);
}

void UIRawSlider::onMouseEnter() {
  param_.beginParamHover();
  setDirtyWhole(vexel::gui::UpdateKind::byFlags);
}

void UIRawSlider::onMouseExit() {
  mouseX_ = mouseY_ = 1000;
  setDirtyWhole(vexel::gui::UpdateKind::byFlags);
  param_.endParamHover();
}

void UIRawSlider::onMouseMove(int32_t x, int32_t y, int32_t, int32_t, const MouseState&) {
  mouseX_ = x;
  mouseY_ = y;
  setDirtyWhole(vexel::gui::UpdateKind::byFlags);
}

int32_t UIRawSlider::onMouseClick(int32_t x, int32_t y, int32_t, bool isDoubleClick, const MouseState& s) {
  mouseX_ = x;
  mouseY_ = y;
  // enable_ cannot be null in this branch, because enabled() is true without it. There is no
  // return, so the click that enables the slider also edits the value.
  if (!enabled()) {
    EditGesture gesture(*enable_);
    enable_->setFromGUI(true);
  }
  // The gesture stays open until the drag ends.
  param_.beginParamEdit();
  // A reset still answers startDrag, so that onStopDrag closes the edit opened above.
  if (vexel::pbrwidgets::isResetClick(s, isDoubleClick, true)) {
    param_.setFromGUI(param_.defaultValue());
    return vexel::gui::ClickResult::startDrag;
  }
  const double t = trackPosition(x, y);
  const Point v = pointOf(param_.getNormalized()), c = pointOf(t);
  // A click near the handle grabs it without moving the value; further away the value jumps to the
  // click. At thickness 20 the limit is 20 x 0.6 = 12 pixels. Both points lie on the track, so the
  // pointer's sideways offset does not count.
  const double reach = double(thickness() * indicatorDistance);
  const double dx = v.x - c.x, dy = v.y - c.y;
  if (dx * dx + dy * dy >= reach * reach) param_.setFromGUINormalized(t);
  return vexel::gui::ClickResult::startDrag;
}

void UIRawSlider::onMouseDrag(int32_t x, int32_t y, int32_t dx, int32_t dy, const MouseState& s) {
  mouseX_ = x;
  mouseY_ = y;
  // delta and position both grow towards lower values: downwards, or to the left. The fraction is
  // of the whole element and not of the track, so at height 100, fine factor 1 and sensitivity 1,
  // moving up 10 pixels adds 0.1.
  const float delta = vertical ? float(dy) / float(height()) : -float(dx) / float(width());
  const float position = vertical ? float(y) : float(width() - x);
  const double start = param_.getNormalized();
  // Holding alt aims at the default value, whatever the movement.
  const double target = s.alt ? param_.getNormalizedDefault()
                              : start - double(vexel::pbrwidgets::fineFactor(s) * delta * dragSensitivity);
  double clamped;
  // clamped is read only after apply has returned true. An unchanged value is not sent to the
  // parameter again.
  if (clamps_.apply(position, start, target, &clamped) && clamped != start) param_.setFromGUINormalized(clamped);
}

void UIRawSlider::onStopDrag() {
  param_.endParamEdit();
  // Otherwise the next drag could start inside this one's dead zone.
  clamps_.reset();
}

// With 30 wheel steps and a fine factor of 1, a wheelY of 1 takes a vertical slider from 0.5 to
// about 0.533 and a horizontal one to about 0.467. The event counts as handled even at the end of
// the range.
bool UIRawSlider::onMouseWheel(int32_t, int32_t, int32_t, int32_t wheelY, const MouseState& s) {
  const double start = param_.getNormalized();
  const double d = vertical ? wheelY : -wheelY;
  const double target =
      std::clamp(start + d * double(vexel::pbrwidgets::fineFactor(s)) / double(wheelSteps), 0.0, 1.0);
  EditGesture gesture(param_);
  if (target != start) param_.setFromGUINormalized(target);
  return true;
}

// animation_ heads for 1 while the slider is hovered or dragged and for 0 when idle; drawRaw uses
// it to blend between restSize and activeSize.
void UIRawSlider::onAnimate(double dt, double) {
  const float target = vexel::pbrwidgets::pointerLook(*this) == PointerLook::idle ? 0.0f : 1.0f;
  if (vexel::pbrwidgets::animateToward(animation_, target, animationRate, dt))
    setDirtyWhole(vexel::gui::UpdateKind::byFlags);
}

// Fills a bar along a to b that reaches k times half the thickness to either side: k = 0.1 at
// thickness 20 gives a bar 2 pixels wide. With a equal to b it has no area.
void UIRawSlider::fillQuad(Point a, Point b, double k, RGBA8 colour) {
  const double ex = vertical ? width() / 2.0 : 0.0, ey = vertical ? 0.0 : height() / 2.0;
  canvas_.setFillColor(vexel::graphics::packRGBA8(colour));
  canvas_.beginPath();
  canvas_.moveTo(float(a.x + k * ex), float(a.y + k * ey));
  canvas_.lineTo(float(a.x - k * ex), float(a.y - k * ey));
  canvas_.lineTo(float(b.x - k * ex), float(b.y - k * ey));
  canvas_.lineTo(float(b.x + k * ex), float(b.y + k * ey));
  canvas_.closePath();
  canvas_.fill();
}

// size is the radius of a circle, or half the rectangle's extent across the track; handleAspect
// stretches the rectangle along the track. The mark is a centred band over the rectangle's full
// width, markHeight being its share of the height, so 0 leaves it empty. Circles have no mark.
void UIRawSlider::drawHandle(Point at, float size, RGBA8 colour, bool withMark, RGBA8 markColour) {
  const float x = float(at.x), y = float(at.y);
  canvas_.setFillColor(vexel::graphics::packRGBA8(colour));
  if (handleStyle == RawSliderHandle::circle) {
    canvas_.fillCircle(x, y, size);
    return;
  }
  if (handleStyle != RawSliderHandle::rectangle) return;
  const float hw = vertical ? size : handleAspect * size, hh = vertical ? handleAspect * size : size;
  canvas_.beginPath();
  canvas_.rect(x - hw, y - hh, 2 * hw, 2 * hh);
  canvas_.fill();
  if (!withMark) return;
  canvas_.setFillColor(vexel::graphics::packRGBA8(markColour));
  canvas_.beginPath();
  canvas_.rect(x - hw, y - hh * markHeight, 2 * hw, 2 * hh * markHeight);
  canvas_.fill();
}

void UIRawSlider::drawRaw(const ImageRef<RGBA8>& image, int32_t areaCount, const IntRect* areas) {
  const PointerLook look = vexel::pbrwidgets::pointerLook(*this);
  // Disabled wins over dragged, and dragged over hovered.
  const RGBA8 state = !enabled()                      ? disabledColor
                      : look == PointerLook::dragged ? draggedColor
                      : look == PointerLook::hovered ? hoveredColor
                                                     : valueColor;
  const float t = thickness();
  const Point v = pointOf(param_.getNormalized()), o = pointOf(valueOrigin);
  const Point mouse = pointOf(trackPosition(mouseX_, mouseY_));
  const double k = trackWidth;
  const double dx = v.x - mouse.x, dy = v.y - mouse.y, reach = double(t * indicatorDistance);
  // The same distance test as in onMouseClick, so the indicator appears where a plain click would
  // move the value.
  const bool indicator = look == PointerLook::hovered && dx * dx + dy * dy >= reach * reach;
  for (int32_t i = 0; i < areaCount; ++i) {
    const IntRect& r = areas[i];
    if (r.empty()) continue;
    // The canvas covers just this area's pixels. Shifting by the area's corner lets the drawing
    // below keep element coordinates: for an area starting at (10, 40), that point lands on canvas
    // pixel (0, 0).
    canvas_.initialize({r.width(), r.height(), image.pitch, image.row(r.y0) + r.x0});
    canvas_.translate(-float(r.x0), -float(r.y0));
    fillQuad(pointOf(0.0), pointOf(1.0), k, trackColor);
    fillQuad(o, v, k, state);
    if (indicator) drawHandle(mouse, t * restSize, indicatorColor, false, markColor);
    // The handle comes last so that it covers the bar and the indicator. With restSize 0.2,
    // activeSize 0.3 and the animation halfway, its size is 0.25 of the thickness.
    drawHandle(v, t * (restSize + (activeSize - restSize) * animation_), state, true,
               look == PointerLook::dragged ? markDraggedColor : markColor);
  }
}

}  // namespace tolvar::gui
