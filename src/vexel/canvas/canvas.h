#pragma once
// Anti-aliased filling of vector paths into an RGBA8 view. An element holds one canvas by
// value and binds it afresh to each dirty rectangle; the rasterizer's buffers persist from
// one binding to the next, so a warm canvas allocates nothing. There is no stroking: lines
// are thin filled polygons.
#include <cstdint>
#include <initializer_list>

#include "vexel/canvas/gradient.h"
#include "vexel/canvas/paint.h"
#include "vexel/canvas/rasterizer.h"
#include "vexel/core/vec.h"
#include "vexel/graphics/color.h"
#include "vexel/graphics/image.h"

namespace vexel::canvas {

// A gradient's kind and geometry in user coordinates, and the colour table it owns.
class CanvasGradient {
 public:
  CanvasGradient();
  CanvasGradient(const CanvasGradient&) = delete;
  CanvasGradient& operator=(const CanvasGradient&) = delete;
  ~CanvasGradient();

  void addColorStop(float offset, uint32_t packedRGBA8) { gradient->addColorStop(offset, packedRGBA8); }
  void addColorStop(float offset, const graphics::Color& color);

  // A PaintKind from 1 to 3 once placed by the canvas, 0 before.
  int32_t kind = 0;
  // linear: x0, y0, x1, y1; elliptical: centre x, y, radius; angular: start angle, centre x, y.
  float parameters[7];
  Gradient* gradient;
};

// The angle an arc sweeps, sign included, and the number of cubic segments (at most four)
// it is drawn with; no segment when it sweeps nothing.
struct ArcSweep {
  float theta;
  int32_t segments;
};
ArcSweep arcSweep(float startAngle, float endAngle, bool anticlockwise);

struct CanvasState {
  // User (x, y) to target pixels: X = a x + b y + c, Y = d x + e y + f.
  float a, b, c, d, e, f;
  int32_t fillRule;     // FillRule: 0 non-zero, anything else even-odd
  int32_t compositeOp;  // CompositeOp: 1 to 4 combine, anything else is source-over
};

class Canvas {
 public:
  constexpr Canvas() = default;
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  ~Canvas() { destroy(); }

  // Binds the target and resets paint and state to opaque black, one identity state; the
  // path and the rasterizer's buffers are kept. Nothing else may be called before it.
  void initialize(graphics::ImageRef<graphics::RGBA8> target);
  void translate(float tx, float ty);  // applies to user coordinates before the transform
  void scale(float sx, float sy);
  void save();     // pushes a copy of the current state
  void restore();  // pops it again; the bound state itself stays
  void setFillRule(FillRule rule);
  void setCompositeOp(CompositeOp op);
  void setFillColor(uint32_t packedRGBA8);

  // Gradients come from the canvas's pool, which keeps their storage across bindings; a
  // gradient is valid until the next initialize. Geometry is in user coordinates and is
  // placed with the transform current at the fill.
  CanvasGradient* createLinearGradient(float x0, float y0, float x1, float y1);
  CanvasGradient* createEllipticalGradient(float cx, float cy, float radius);
  CanvasGradient* createAngularGradient(float startAngle, float cx, float cy);
  void setFillGradient(CanvasGradient* gradient);

  // Path construction. A point with a NaN coordinate after the transform is ignored.
  void beginPath();
  void moveTo(float x, float y);
  void lineTo(float x, float y);
  void bezierCurveTo(float c1x, float c1y, float c2x, float c2y, float x, float y);
  void closePath();
  void rect(float x, float y, float w, float h);
  // Radians from +x toward +y (clockwise on screen); joined to the current point by a line.
  void arc(float cx, float cy, float radius, float startAngle, float endAngle, bool anticlockwise);
  void fillCircle(float cx, float cy, float radius);
  // Fills and consumes the path's edges; the sub-path start and the current point remain.
  void fill();
  void destroy();

  const CanvasState& state() const;
  size_t stateCount() const { return states_.size(); }
  int32_t gradientCount() const { return gradientCount_; }
  Rasterizer& rasterizer() { return rasterizer_; }

 private:
  struct Point {
    float x, y;
  };
  Point transform(float x, float y) const;
  size_t top() const;
  CanvasGradient* nextGradient(int32_t kind, std::initializer_list<float> parameters);
  void placeGradient();

  graphics::ImageRef<graphics::RGBA8> target_;
  Rasterizer rasterizer_;
  void* paintData_ = nullptr;
  BlitFunction blitter_ = nullptr;
  int32_t paintKind_ = 0;
  ColorPaint colorPaint_;
  int32_t gradientCount_ = 0;
  Vec<CanvasGradient*> gradientPool_;
  Vec<CanvasState> states_;
  CanvasGradient* fillGradient_ = nullptr;
  GradientPaint gradientPaint_;
};

}  // namespace vexel::canvas
