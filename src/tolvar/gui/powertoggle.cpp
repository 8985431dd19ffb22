#include "tolvar/gui/powertoggle.h"

#include <cmath>

#include "vexel/graphics/picture.h"
#include "vexel/gui/context.h"

namespace tolvar::gui {
namespace {

// The symbol's design box is 3750 units square, y downwards.
constexpr float kDesign = 3750.0f;
constexpr float kCentreX = 1882.0f, kCentreY = 2040.0f;
constexpr float kOuter = 1542.0f, kInner = 1068.0f;
constexpr float kPi = 3.14159265f;
constexpr float kOpening = 34.0f * kPi / 180.0f;  // each side of straight up

// A point at angle a (0 = up, clockwise) on the circle of radius r about the ring's centre.
void onRing(float r, float a, float& x, float& y) {
  x = kCentreX + r * std::sin(a);
  y = kCentreY - r * std::cos(a);
}

}  // namespace

UIPowerToggle::UIPowerToggle(vexel::gui::UIContext* context, Param param)
    : UIElement(context, vexel::gui::ElementFlags::raw), param_(param), listener_(*this, *param) {}

bool UIPowerToggle::isOn() const {
  if (vexel::client::FloatParameter* f = param_->asFloat()) return f->value() != f->minimum();
  return param_->asBool()->value();
}

void UIPowerToggle::setOn(bool on) {
  if (vexel::client::FloatParameter* f = param_->asFloat()) {
    f->setFromGUI(on ? f->maximum() : f->minimum());
  } else {
    param_->asBool()->setFromGUI(on);
  }
}

void UIPowerToggle::onMouseEnter() {
  param_->beginParamHover();
  setDirtyWhole(vexel::gui::UpdateKind::byFlags);
}

void UIPowerToggle::onMouseExit() {
  param_->endParamHover();
  setDirtyWhole(vexel::gui::UpdateKind::byFlags);
}

int32_t UIPowerToggle::onMouseClick(int32_t, int32_t, int32_t, bool, const vexel::gui::MouseState& s) {
  vexel::pbrwidgets::EditGesture gesture(*param_);
  if (s.alt) {
    param_.resetToDefault();
  } else {
    setOn(!isOn());
  }
  return vexel::gui::ClickResult::handledTakeFocus;
}

bool UIPowerToggle::onMouseWheel(int32_t, int32_t, int32_t, int32_t, const vexel::gui::MouseState&) {
  vexel::pbrwidgets::EditGesture gesture(*param_);
  setOn(!isOn());
  return true;
}

void UIPowerToggle::addSymbol() {
  // The bar: rounded ends of two cubic curves each, straight sides.
  const float l = 1644.0f, r = 2120.0f, t = 74.0f, b = 1953.0f, k = 0.5523f * 238.0f;
  const float mx = (l + r) / 2.0f, rt = t + 238.0f, rb = b - 238.0f;
  canvas_.moveTo(mx, t);
  canvas_.bezierCurveTo(mx - k, t, l, rt - k, l, rt);
  canvas_.lineTo(l, rb);
  canvas_.bezierCurveTo(l, rb + k, mx - k, b, mx, b);
  canvas_.bezierCurveTo(mx + k, b, r, rb + k, r, rb);
  canvas_.lineTo(r, rt);
  canvas_.bezierCurveTo(r, rt - k, mx + k, t, mx, t);
  canvas_.closePath();
  // The ring open at the top: the outer edge clockwise in cubic arcs, a rounded end, the inner
  // edge back in straight segments, and the other rounded end.
  const int32_t arcs = 8;
  const float span = 2.0f * kPi - 2.0f * kOpening, step = span / float(arcs);
  const float handle = 4.0f / 3.0f * std::tan(step / 4.0f);
  float x, y;
  onRing(kOuter, kOpening, x, y);
  canvas_.moveTo(x, y);
  for (int32_t i = 0; i < arcs; ++i) {
    const float a0 = kOpening + step * float(i), a1 = a0 + step;
    float x0, y0, x1, y1;
    onRing(kOuter, a0, x0, y0);
    onRing(kOuter, a1, x1, y1);
    canvas_.bezierCurveTo(x0 + handle * kOuter * std::cos(a0), y0 + handle * kOuter * std::sin(a0),
                          x1 - handle * kOuter * std::cos(a1), y1 - handle * kOuter * std::sin(a1), x1, y1);
  }
  const float aEnd = 2.0f * kPi - kOpening;
  roundEnd(aEnd, 1.0f, true);
  const int32_t segments = 59;
  for (int32_t i = 1; i <= segments; ++i) {
    onRing(kInner, aEnd - span * float(i) / float(segments), x, y);
    canvas_.lineTo(x, y);
  }
  roundEnd(kOpening, -1.0f, false);
  canvas_.closePath();
}

// A half circle joining the ring's two edges at angle a, bulging into the opening (direction
// +1: clockwise), from the outer edge to the inner one or back.
void UIPowerToggle::roundEnd(float a, float direction, bool fromOuter) {
  constexpr float kappa = 0.5523f;
  const float e = (kOuter - kInner) / 2.0f;
  float mx, my;
  onRing((kOuter + kInner) / 2.0f, a, mx, my);
  const float tx = direction * std::cos(a), ty = direction * std::sin(a);
  // From the edge on side sign (outer +1, inner -1) to the tip, then to the other edge.
  const float from = fromOuter ? 1.0f : -1.0f, nx = std::sin(a) * from, ny = -std::cos(a) * from;
  const float qx = mx + e * tx, qy = my + e * ty;
  canvas_.bezierCurveTo(mx + e * nx + kappa * e * tx, my + e * ny + kappa * e * ty, qx + kappa * e * nx,
                        qy + kappa * e * ny, qx, qy);
  canvas_.bezierCurveTo(qx - kappa * e * nx, qy - kappa * e * ny, mx - e * nx + kappa * e * tx,
                        my - e * ny + kappa * e * ty, mx - e * nx, my - e * ny);
}

void UIPowerToggle::drawRaw(const ImageRef<RGBA8>& image, int32_t areaCount, const IntRect* areas) {
  const vexel::gui::UIContext& c = *context();
  const bool on = isOn(), hovered = c.hovered() == this && c.dragged() != this;
  const RGBA8 colour = hovered ? (on ? colorOnHovered : colorOffHovered) : (on ? colorOn : colorOff);
  for (int32_t i = 0; i < areaCount; ++i) {
    const IntRect& r = areas[i];
    if (r.empty()) continue;
    canvas_.initialize({r.width(), r.height(), image.pitch, image.row(r.y0) + r.x0});
    canvas_.translate(-float(r.x0), -float(r.y0));
    canvas_.scale(float(width()) / kDesign, float(height()) / kDesign);
    canvas_.setFillColor(vexel::graphics::packRGBA8(colour));
    canvas_.beginPath();
    addSymbol();
    canvas_.fill();
  }
}

}  // namespace tolvar::gui
