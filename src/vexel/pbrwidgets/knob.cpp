/*
 * Turns mouse input into normalized parameter values and draws the knob from the parameter's
 * current value, so changes made elsewhere show as well. A click stores the starting value and
 * asks for a drag, onBeginDrag and onStopDrag bracket the edit, and onMouseDrag moves the value in
 * between. onAnimate eases dragAnimation_ between 0 and 1, which sets the body height and the
 * LEDs' colour and distance. geometry() serves both hit testing and drawing, so the two stay
 * aligned.
 */
#include "vexel/pbrwidgets/knob.h"

#include <algorithm>
#include <cmath>

#include "vexel/core/convert.h"
#include "vexel/graphics/draw.h"
#include "vexel/gui/context.h"
#include "vexel/pbrwidgets/shapes.h"

namespace vexel::pbrwidgets {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kToDrawingAngle = 4.71238898038;  // 3 pi / 2: knob angle 0 points up
constexpr gui::MouseCursor kDragCursor = 7;
constexpr gui::MouseCursor kHoverCursor = 2;

// The result is not wrapped to one turn: the default angleMax becomes about 7.07, above 2 pi. That
// keeps the minimum below the maximum, which valueAngle and the trail's sectors rely on.
float toDrawing(float knobAngle) { return float(double(knobAngle) + kToDrawingAngle); }

uint8_t mixChannel(uint8_t idle, uint8_t active, float a) {
  return uint8_t(saturateCast<int32_t>((1.0f - a) * float(idle) + a * float(active)));
}

}  // namespace

UIKnob::UIKnob(gui::UIContext* context, Param param)
    : UIElement(context, gui::ElementFlags::pbr | gui::ElementFlags::animated),
      param_(param),
      listener_(*this, *param) {
  setDragCursor(kDragCursor);
  setHoverCursor(kHoverCursor);
}

UIKnob::Geometry UIKnob::geometry() const {
  const int32_t w = width(), h = height();
  const int32_t side = std::min(w, h);
  const int32_t offX = w > h ? (w - h) / 2 : 0;
  const int32_t offY = w > h ? 0 : (h - w) / 2;
  const float halfSide = float(side) * 0.5f;
  // The centre is in pixel indices, midway between the square's first and last pixel, hence the -
  // 1. For 100 x 60, side is 60 and offX is 20, so the centre is (49.5, 29.5), halfSide 30 and the
  // default radius 22.5.
  return {float(2 * offX + side - 1) * 0.5f, float(2 * offY + side - 1) * 0.5f, halfSide, halfSide * radiusRatio};
}

// Tests against halfSide and not the body radius, so the default trail ring also takes clicks.
bool UIKnob::onDisc(int32_t x, int32_t y) const {
  const Geometry g = geometry();
  const float dx = g.cx - float(x), dy = g.cy - float(y);
  return std::sqrt(dx * dx + dy * dy) < g.halfSide;
}

float UIKnob::minAngle() const { return toDrawing(angleMin); }
float UIKnob::maxAngle() const { return toDrawing(angleMax); }
float UIKnob::trailBaseAngle() const { return toDrawing(angleTrailBase); }

float UIKnob::valueAngle() const {
  const double n = param_->getNormalized();
  return float(double(minAngle()) * (1.0 - n) + double(maxAngle()) * n);
}

void UIKnob::onMouseEnter() { param_->beginParamHover(); }

void UIKnob::onMouseExit() {
  param_->endParamHover();
  mouseOverDisc_ = false;
  setDirtyWhole(gui::UpdateKind::byFlags);
}

int32_t UIKnob::onMouseClick(int32_t x, int32_t y, int32_t, bool isDoubleClick, const MouseState& s) {
  if (!onDisc(x, y)) return gui::ClickResult::notHandled;
  // The gesture's scope closes before dragValue_ is read, so a drag that follows a reset starts
  // from the default value.
  if (isResetClick(s, isDoubleClick, true)) {
    EditGesture gesture(*param_);
    param_.resetToDefault();
  }
  dragValue_ = float(param_->getNormalized());
  dragAccumulator_ = 0.0;
  return gui::ClickResult::startDrag;
}

void UIKnob::onMouseDrag(int32_t, int32_t y, int32_t, int32_t dy, const MouseState& s) {
  // Moving up gives a negative dy and raises the value. At height 100, default sensitivity and a
  // fine factor of 1, a dy of -20 adds 0.25 * 0.2 = 0.05.
  dragAccumulator_ += double(float(dy) / float(height()));
  const double start = double(dragValue_);
  const double target = s.alt ? param_->getNormalizedDefault()
                              : start - double(dragSensitivity) * (double(fineFactor(s)) * dragAccumulator_);
  double clamped;
  if (!clamps_.apply(float(y), start, target, &clamped)) return;
  const double value = adjustDragValue(clamped, s);
  // Both early returns keep the accumulator, so small movements add up until an adjustDragValue
  // that snaps to steps reaches its next one.
  if (value == start) return;
  param_.setNormalized(value);
  dragValue_ = float(value);
  // The new dragValue_ already contains this movement; without the reset it would be counted again
  // on the next event.
  dragAccumulator_ = 0.0;
}

bool UIKnob::onMouseWheel(int32_t, int32_t, int32_t, int32_t wheelY, const MouseState& s) {
  const double current = param_->getNormalized();
  const double target = wheelTarget(*param_, current, wheelY, s, wheelSteps);
  EditGesture gesture(*param_);
  if (target != current) {
    param_.setNormalized(target);
    // Moves the drag's base along, so turning the wheel during a drag does not let the next drag
    // event jump back to the older value.
    dragValue_ = float(target);
    dragAccumulator_ = 0.0;
  }
  return true;
}

void UIKnob::onMouseMove(int32_t x, int32_t y, int32_t, int32_t, const MouseState&) {
  mouseOverDisc_ = onDisc(x, y);
  setDirtyWhole(gui::UpdateKind::byFlags);
}

void UIKnob::onBeginDrag() {
  param_->beginParamEdit();
  setDirtyWhole(gui::UpdateKind::byFlags);
}

void UIKnob::onStopDrag() {
  param_->endParamEdit();
  // Clamp state belongs to one drag and must not carry over into the next.
  resetDragClamps();
  setDirtyWhole(gui::UpdateKind::byFlags);
}

void UIKnob::onAnimate(double dt, double) {
  const float target = pointerLook(*this) == PointerLook::dragged ? 1.0f : 0.0f;
  // Redraws only while the animation still moves, so a resting knob costs no drawing.
  if (animateToward(dragAnimation_, target, double(animationRate), dt)) setDirtyWhole(gui::UpdateKind::byFlags);
}

void UIKnob::drawPBR(const ImageRef<RGBA8>& diffuse, const ImageRef<L16>& depth, const ImageRef<RGBA8>& material,
                     int32_t areaCount, const IntRect* areas) {
  // The trail goes first, so the body covers it where their radii overlap.
  if (showTrail) drawTrail(diffuse, depth, material, areaCount, areas);
  drawKnobBody(diffuse, depth, material, areaCount, areas);
}

void UIKnob::drawTrail(const ImageRef<RGBA8>& diffuse, const ImageRef<L16>&, const ImageRef<RGBA8>&,
                       int32_t areaCount, const IntRect* areas) {
  drawTrailWith({trailLit, trailUnlit, trailLitBelowBase}, diffuse, areaCount, areas);
}

void UIKnob::drawKnobBody(const ImageRef<RGBA8>& diffuse, const ImageRef<L16>& depth,
                          const ImageRef<RGBA8>& material, int32_t areaCount, const IntRect* areas) {
  drawBodyWith(bodyDiffuse, diffuse, depth, material, areaCount, areas);
}

void UIKnob::drawTrailWith(const TrailColours& colours, const ImageRef<RGBA8>& diffuse, int32_t areaCount,
                           const IntRect* areas) {
  const float a = minAngle(), b = trailBaseAngle(), v = valueAngle(), z = maxAngle();
  RGBA8 lit = b > v && useTrailLitBelowBase ? colours.litBelowBase : colours.lit;
  // Doubling saturates, so the default alpha of 192 becomes 255. lit is a local copy and the
  // public colour keeps its value.
  if (pointerLook(*this) == PointerLook::dragged) lit.a = uint8_t(std::min(255, 2 * int32_t(lit.a)));
  const Geometry g = geometry();
  const float cx = g.cx + trailOffsetX * g.radius, cy = g.cy + trailOffsetY * g.radius;
  const float inner = trailRadiusMin * g.halfSide, outer = trailRadiusMax * g.halfSide;
  for (int32_t k = 0; k < areaCount; ++k) {
    const ImageRef<RGBA8> d = diffuse.crop(areas[k]);
    // A crop has its own origin, so the centre is shifted by the area's corner: cx = 49.5 in an
    // area starting at 40 becomes 9.5. drawBodyWith does the same, and drawLeds receives the
    // shifted centre.
    const float x = cx - float(areas[k].x0), y = cy - float(areas[k].y0);
    // The lit arc always runs from the base angle to the value, whichever is larger.
    const float from = std::min(b, v), to = std::max(b, v);
    // The three arcs join end to end from minimum to maximum. With the base at the minimum, as by
    // default, this first one has no length.
    graphics::fillSector(d, x, y, inner, outer, a, from, colours.unlit);
    graphics::fillSector(d, x, y, inner, outer, from, to, lit);
    graphics::fillSector(d, x, y, inner, outer, to, z, colours.unlit);
  }
}

void UIKnob::drawBodyWith(RGBA8 body, const ImageRef<RGBA8>& diffuse, const ImageRef<L16>& depth,
                          const ImageRef<RGBA8>& material, int32_t areaCount, const IntRect* areas) {
  const PointerLook look = pointerLook(*this);
  // Dragging wins over hovering, and hovering means the pointer is on the disc, not merely inside
  // the element's rectangle.
  const uint8_t emission = look == PointerLook::dragged ? emissiveDragged
                           : mouseOverDisc_             ? emissiveHovered
                                                        : emissiveIdle;
  const float a = dragAnimation_;
  // The body sinks while it is dragged, from 65535 down to 45000; halfway it is 55268.
  const L16 height = L16(saturateCast<int32_t>((1.0f - a) * 65535.0f + a * 45000.0f + 0.5f));
  const Geometry g = geometry();
  const float r = g.radius;
  for (int32_t k = 0; k < areaCount; ++k) {
    const IntRect& area = areas[k];
    const ImageRef<RGBA8> d = diffuse.crop(area), m = material.crop(area);
    const ImageRef<L16> z = depth.crop(area);
    const float x = g.cx - float(area.x0), y = g.cy - float(area.y0);
    switch (style) {
      // The crater uses fixed depths and ignores height, so dragging does not move its surface.
      case KnobStyle::crater: {
        const float dish = std::max(0.0f, r * 3.0f / 5.0f);
        fillRadial(z, x, y, dish, r, 65535, 65534);
        fillRadial(z, x, y, 0.0f, dish, 38400);
        break;
      }
      case KnobStyle::cylinder:
        fillRadial(z, x, y, r - 5.0f, r, height);
        break;
      case KnobStyle::dome:
        fillRadial(z, x, y, 0.0f, r, height);
        break;
      case KnobStyle::softDisc:
        graphics::fillSoftDiscL16(z, x, y, 2.0f, r, height, 1.0f);
        break;
      // An unknown style leaves the depth map as it is, but colour, material and LEDs are still
      // drawn.
      default:
        break;
    }
    fillRadial(d, x, y, r - 1.0f, r, RGBA8{body.r, body.g, body.b, emission});
    fillRadial(m, x, y, r - 5.0f, r, bodyMaterial);
    drawLeds(g, x, y, d, z, m);
  }
}

void UIKnob::drawLeds(const Geometry& g, float ox, float oy, const ImageRef<RGBA8>& diffuse,
                      const ImageRef<L16>& depth, const ImageRef<RGBA8>& material) {
  if (ledCount < 1) return;
  const float a = dragAnimation_;
  // The sine and cosine below put 0 straight up, so the drawing angle needs a quarter turn more. A
  // knob angle of 0 becomes 2 pi and places the first LED directly above the centre.
  const float pointer = float(double(valueAngle()) + kPi / 2);
  const float dist = (1.0f - a) * ledDistance + a * ledDistanceDragged;
  RGBA8 colour;
  colour.r = mixChannel(ledDiffuseIdle.r, ledDiffuseActive.r, a);
  colour.g = mixChannel(ledDiffuseIdle.g, ledDiffuseActive.g, a);
  colour.b = mixChannel(ledDiffuseIdle.b, ledDiffuseActive.b, a);
  colour.a = mixChannel(ledDiffuseIdle.a, ledDiffuseActive.a, a);
  for (int32_t i = 0; i < ledCount; ++i) {
    const float step = float(2.0 * double(i) * kPi / double(ledCount));
    const float phi = pointer + step;
    const float x = ox + dist * g.radius * std::sin(phi);
    const float y = oy - dist * g.radius * std::cos(phi);
    // 1 for the pointer, 0 at right angles to it, -1 opposite.
    const float w = float(std::fabs(double(step) - kPi) * 2.0 / kPi - 1.0);
    // Four LEDs get w = 1, 0, -1, 0. With ledRadiusMin 0.1 and ledRadiusMax 0.3, the one opposite
    // the pointer would come out at -0.1, so the factor is held at 0.
    const float r = g.radius * std::max(0.0f, (1.0f - w) * ledRadiusMin + w * ledRadiusMax);
    fillRadial(depth, x, y, 0.0f, r, ledDepth);
    fillRadial(diffuse, x, y, 0.0f, r, colour);
    fillRadial(material, x, y, 0.714f * r, r, ledMaterial);
  }
}

}  // namespace vexel::pbrwidgets
