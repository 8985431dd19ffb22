/*
 * Records paths, transforms and paints, and fills the path into a target image through the
 * rasterizer and a blitter chosen by paint kind and fill rule. A session starts with initialize,
 * then repeats beginPath, path calls and fill; destroy releases the storage. Points are
 * transformed as they are added, so a later transform leaves them alone, while a gradient is
 * placed at fill time with the transform then in force. Gradients come from a pool owned by the
 * canvas, and initialize makes the whole pool available for reuse.
 */
#include "vexel/canvas/canvas.h"

#include <algorithm>
#include <cmath>

#include "vexel/canvas/angularblit.h"
#include "vexel/canvas/colorblit.h"
#include "vexel/canvas/ellipticalblit.h"
#include "vexel/canvas/linearblit.h"
#include "vexel/core/alloc.h"
#include "vexel/core/convert.h"
#include "vexel/core/math.h"
#include "vexel/core/object.h"

namespace vexel::canvas {
namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr float kPi = 3.14159265358979f;
constexpr float kHalfPi = 1.57079637f;
constexpr uint32_t kOpaqueBlack = 0xFF000000u;

struct BlitterPair {
  BlitFunction nonZero, evenOdd;
};
// fill indexes this table with the paint kind, so the rows must keep the order of PaintKind:
// solid, linear, elliptical, angular.
constexpr BlitterPair kBlitters[] = {
    {blitColorNonZero, blitColorEvenOdd},
    {blitLinearNonZero, blitLinearEvenOdd},
    {blitEllipticalNonZero, blitEllipticalEvenOdd},
    {blitAngularNonZero, blitAngularEvenOdd},
};

}  // namespace

CanvasGradient::CanvasGradient() : gradient(createObject<Gradient>()) {
  for (float& p : parameters) p = NAN;
}

// Nothing else releases the colour table.
CanvasGradient::~CanvasGradient() { destroyObject(gradient); }

void CanvasGradient::addColorStop(float offset, const graphics::Color& color) {
  graphics::RGBA8 c = color.convertTo(graphics::ColorKind::rgba8).asRGBA8();
  addColorStop(offset, uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16 | uint32_t(c.a) << 24);
}

void Canvas::initialize(graphics::ImageRef<graphics::RGBA8> target) {
  target_ = target;
  colorPaint_.set(kOpaqueBlack);
  paintData_ = &colorPaint_;
  paintKind_ = int32_t(PaintKind::solid);
  fillGradient_ = nullptr;
  // Gradients handed out earlier are not destroyed but will be given out again, so pointers to
  // them should not be used past this call.
  gradientCount_ = 0;
  if (states_.capacity() == 0) states_.reserve(1);
  states_.clear();
  // The first six values are a to f of x' = a x + b y + c and y' = d x + e y + f, here the
  // identity.
  states_.push({1, 0, 0, 0, 1, 0, int32_t(FillRule::nonZero), int32_t(CompositeOp::sourceOver)});
}

// initialize makes the state stack and destroy releases it; a call outside that span
// would read before the stack's storage.
size_t Canvas::top() const {
  if (states_.size() == 0) fatalTrap("Canvas: used before initialize or after destroy");
  return states_.size() - 1;
}

const CanvasState& Canvas::state() const { return states_[top()]; }

// The offset is in user units and passes through the current matrix: after scale(2, 2),
// translate(3, 0) moves the origin by 6 pixels.
void Canvas::translate(float tx, float ty) {
  CanvasState& s = states_[top()];
  s.c = s.a * tx + s.b * ty + s.c;
  s.f = s.d * tx + s.e * ty + s.f;
}

// Only the linear part changes, so the user origin stays at the same pixel.
void Canvas::scale(float sx, float sy) {
  CanvasState& s = states_[top()];
  s.a *= sx;
  s.d *= sx;
  s.b *= sy;
  s.e *= sy;
}

void Canvas::save() { states_.push(states_[top()]); }

void Canvas::restore() {
  // The base state stays on the stack, so a surplus restore does nothing.
  if (states_.size() > 1) states_.popBack();
}

void Canvas::setFillRule(FillRule rule) { states_[top()].fillRule = int32_t(rule); }
void Canvas::setCompositeOp(CompositeOp op) { states_[top()].compositeOp = int32_t(op); }

void Canvas::setFillColor(uint32_t packedRGBA8) {
  colorPaint_.set(packedRGBA8);
  paintData_ = &colorPaint_;
  paintKind_ = int32_t(PaintKind::solid);
  fillGradient_ = nullptr;
}

// The pool grows only when its existing gradients have all been handed out since initialize. The
// pool keeps ownership; callers must not destroy the result.
CanvasGradient* Canvas::nextGradient(int32_t kind, std::initializer_list<float> parameters) {
  if (size_t(gradientCount_) == gradientPool_.size()) gradientPool_.push(createObject<CanvasGradient>());
  CanvasGradient* g = gradientPool_[size_t(gradientCount_++)];
  g->gradient->reset();
  g->kind = kind;
  // Clears what an earlier use left behind, so a parameter the new kind does not set reads as NaN
  // and not as a stale number.
  for (float& p : g->parameters) p = NAN;
  std::copy(parameters.begin(), parameters.end(), g->parameters);
  return g;
}

CanvasGradient* Canvas::createLinearGradient(float x0, float y0, float x1, float y1) {
  return nextGradient(int32_t(PaintKind::linear), {x0, y0, x1, y1});
}

CanvasGradient* Canvas::createEllipticalGradient(float cx, float cy, float radius) {
  return nextGradient(int32_t(PaintKind::elliptical), {cx, cy, radius});
}

CanvasGradient* Canvas::createAngularGradient(float startAngle, float cx, float cy) {
  return nextGradient(int32_t(PaintKind::angular), {startAngle, cx, cy});
}

// Keeps the pointer and reads its kind at once, so it must not be null. Positions are worked out
// in fill, so a transform change after this call still moves the gradient.
void Canvas::setFillGradient(CanvasGradient* gradient) {
  fillGradient_ = gradient;
  paintKind_ = gradient->kind;
  paintData_ = &gradientPaint_;
}

// Maps target pixels back to user coordinates and from there to table entries: u (and v)
// are linear in the pixel position, so the inverse transform folds into A, B, C, D.
void Canvas::placeGradient() {
  const CanvasState& s = states_[top()];
  const float* p = fillGradient_->parameters;
  Gradient* gradient = fillGradient_->gradient;
  float n = float(gradient->lookupTableSize());
  float det = s.a * s.e - s.b * s.d;
  // Rows of the inverse of the transform's linear part.
  float ia = s.e / det, ib = -s.b / det, id = -s.d / det, ie = s.a / det;
  GradientPaint& g = gradientPaint_;
  g.gradient = gradient;
  switch (PaintKind(fillGradient_->kind)) {
    case PaintKind::linear: {
      Point origin = transform(p[0], p[1]);
      float gx = p[2] - p[0], gy = p[3] - p[1];
      // Scales the projection onto the gradient line to table entries. From (0, 0) to (100, 0)
      // with 256 entries and no transform, k is 0.0256 and A is 2.56, so a pixel 50 to the right
      // reaches entry 128.
      float k = n / (gx * gx + gy * gy);
      g.x0 = origin.x;
      g.y0 = origin.y;
      g.A = k * (gx * ia + gy * id);
      g.B = k * (gx * ib + gy * ie);
      g.C = g.D = 0;
      return;
    }
    case PaintKind::elliptical: {
      Point centre = transform(p[0], p[1]);
      // Here u and v both come out in table entries, so their length reaches n at the radius.
      float k = n / p[2];
      g.x0 = centre.x;
      g.y0 = centre.y;
      g.A = k * ia;
      g.B = k * ib;
      g.C = k * id;
      g.D = k * ie;
      return;
    }
    case PaintKind::angular: {
      // The start angle comes first in the parameters, so the centre is at 1 and 2. No table size
      // is folded in, because the blitter derives a fraction of a turn from (u, v) and multiplies
      // by the length itself.
      Point centre = transform(p[1], p[2]);
      float cs = std::cos(p[0]), sn = std::sin(p[0]);  // turn user coordinates back by the start angle
      g.x0 = centre.x;
      g.y0 = centre.y;
      g.A = cs * ia + sn * id;
      g.B = cs * ib + sn * ie;
      g.C = -sn * ia + cs * id;
      g.D = -sn * ib + cs * ie;
      return;
    }
    case PaintKind::solid:
      break;
  }
  fatalTrap("Canvas: gradient of no gradient kind");
}

Canvas::Point Canvas::transform(float x, float y) const {
  const CanvasState& s = states_[top()];
  return {(s.a * x + s.b * y) + s.c, (s.d * x + s.e * y) + s.f};
}

void Canvas::beginPath() { rasterizer_.reset(0, 0, target_.width, target_.height); }

// Closes the previous outline before starting a new one. A point that toX24_8 refuses is dropped,
// leaving the start and current points as they were.
void Canvas::moveTo(float x, float y) {
  closePath();
  Point p = transform(x, y);
  int32_t x24_8, y24_8;
  if (!toX24_8(p.x, x24_8) || !toX24_8(p.y, y24_8)) return;
  rasterizer_.startX24_8 = rasterizer_.currentX24_8 = x24_8;
  rasterizer_.startY24_8 = rasterizer_.currentY24_8 = y24_8;
  rasterizer_.currentX = p.x;
  rasterizer_.currentY = p.y;
}

void Canvas::lineTo(float x, float y) {
  Point p = transform(x, y);
  int32_t x24_8, y24_8;
  // A refused point is skipped, so the next line runs from the last accepted one.
  if (!toX24_8(p.x, x24_8) || !toX24_8(p.y, y24_8)) return;
  rasterizer_.lineTo(x24_8, y24_8);
  rasterizer_.currentX = p.x;
  rasterizer_.currentY = p.y;
}

void Canvas::bezierCurveTo(float c1x, float c1y, float c2x, float c2y, float x, float y) {
  Point c1 = transform(c1x, c1y), c2 = transform(c2x, c2y), end = transform(x, y);
  rasterizer_.cubicTo(c1.x, c1.y, c2.x, c2.y, end.x, end.y);
}

void Canvas::closePath() {
  // Compares the fixed-point positions, the ones the rasterizer draws with, so an outline that
  // already ends at its start gets no extra line.
  if (rasterizer_.currentX24_8 != rasterizer_.startX24_8 || rasterizer_.currentY24_8 != rasterizer_.startY24_8) {
    rasterizer_.lineTo(rasterizer_.startX24_8, rasterizer_.startY24_8);
  }
}

void Canvas::rect(float x, float y, float w, float h) {
  moveTo(x, y);
  lineTo(x + w, y);
  lineTo(x + w, y + h);
  lineTo(x, y + h);
  lineTo(x, y);
}

// Works out the signed sweep and how many curves of about a quarter turn it needs. A request of a
// full turn or more in the given direction becomes one turn. From 0 to -pi/2 clockwise, the sweep
// is 3 pi/2 in 3 segments.
ArcSweep arcSweep(float startAngle, float endAngle, bool anticlockwise) {
  float delta = endAngle - startAngle;
  float sweep;
  if (anticlockwise) {
    if (double(delta) <= -kTwoPi) {
      sweep = float(-kTwoPi);
    } else {
      float r = normalizePhase(delta);
      sweep = r > 0 ? float(double(r) - kTwoPi) : r;
    }
  } else {
    if (double(delta) >= kTwoPi) {
      sweep = float(kTwoPi);
    } else {
      float r = normalizePhase(delta);
      sweep = r < 0 ? float(double(r) + kTwoPi) : r;
    }
  }
  float end = startAngle + sweep;
  float theta = end - startAngle;
  // Zero segments tell arc to stop after the line to its start point. Comparing end also catches a
  // sweep too small to change the float start angle.
  if (end == startAngle || theta == 0) return {0, 0};
  // The 0.01 slack keeps rounding from adding a segment: a full turn gives about 3.99, which
  // rounds up to 4 and not 5.
  return {theta, std::max(1, saturateToInt32(std::ceil((std::fabs(theta) - 0.01f) / kHalfPi)))};
}

void Canvas::arc(float cx, float cy, float radius, float startAngle, float endAngle, bool anticlockwise) {
  // Joins the arc to the current point with a straight line, so a separate arc needs a moveTo to
  // its start first, as fillCircle does.
  lineTo(cx + radius * std::cos(startAngle), cy + radius * std::sin(startAngle));
  auto [theta, segments] = arcSweep(startAngle, endAngle, anticlockwise);
  if (segments == 0) return;
  float phi = theta / float(segments);
  // q is the number of segments in a full turn, 4 for quarter curves, which makes k about 0.552
  // times the radius. It takes the sign of theta, so an anticlockwise arc gets its control points
  // on the other side.
  float q = float(kTwoPi * segments / double(theta));
  float k = std::tan(kPi / (2.0f * q)) * (4.0f / 3.0f) * radius;  // control length: pi / 2q is phi / 4
  float cosPhi = std::cos(phi), sinPhi = std::sin(phi);
  float cs = std::cos(startAngle), sn = std::sin(startAngle);
  for (int32_t i = 0; i < segments; ++i) {
    // The angle advances by rotation, never recomputed from the angle itself.
    float cs1 = cosPhi * cs - sinPhi * sn;
    float sn1 = cosPhi * sn + sinPhi * cs;
    float x0 = cx + radius * cs, y0 = cy + radius * sn;
    float x3 = cx + radius * cs1, y3 = cy + radius * sn1;
    // The control points lie on the tangents at both ends, k forward from the start and k back
    // from the end.
    bezierCurveTo(x0 - k * sn, y0 + k * cs, x3 + k * sn1, y3 - k * cs1, x3, y3);
    cs = cs1;
    sn = sn1;
  }
}

void Canvas::fillCircle(float cx, float cy, float radius) {
  beginPath();
  moveTo(cx + radius, cy);
  arc(cx, cy, radius, 0, float(kTwoPi), false);
  fill();
}

void Canvas::fill() {
  closePath();
  // The unsigned comparison rejects negative kinds as well, before the value indexes the blitter
  // table.
  if (uint32_t(paintKind_) > uint32_t(PaintKind::angular)) fatalTrap("Canvas: paint kind out of range");
  if (paintKind_ != int32_t(PaintKind::solid)) placeGradient();
  const CanvasState& s = states_[top()];
  const BlitterPair& pair = kBlitters[paintKind_];
  blitter_ = s.fillRule == int32_t(FillRule::nonZero) ? pair.nonZero : pair.evenOdd;
  // A composite operation outside 1 to 4 falls back to 0.
  int32_t op = s.compositeOp >= 1 && s.compositeOp <= 4 ? s.compositeOp : 0;
  rasterizer_.rasterize(reinterpret_cast<uint8_t*>(target_.pixels), target_.pitch, {paintData_, blitter_},
                        CompositeOp(op));
}

void Canvas::destroy() {
  // The pool holds plain pointers, so the gradients have to be destroyed before its storage is
  // released.
  for (CanvasGradient* g : gradientPool_) destroyObject(g);
  states_.release();
  gradientPool_.release();
  rasterizer_.destroy();
  gradientCount_ = 0;
  fillGradient_ = nullptr;
}

}  // namespace vexel::canvas
