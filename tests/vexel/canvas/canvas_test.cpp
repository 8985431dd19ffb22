/*
 * Drives the canvas through its public calls and checks three things: the pixels it leaves, the
 * state on its stack, and the fixed-point points and edges it passes to its rasterizer. A canvas
 * has to be bound to a picture with initialize before use, and destroy ends that binding; the
 * death tests at the end hold it to this order. Initializing again starts afresh, with a single
 * default state and no gradients in use. Between beginPath and fill, points go through the current
 * transform into the rasterizer, which is why several tests look at rasterizer coordinates and not
 * at pixels.
 */
#include "vexel/canvas/canvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace vexel::canvas {
namespace {

using graphics::ImageRef;
using graphics::RGBA8;

constexpr float kTwoPi = 6.2831855f, kHalfPi = 1.5707964f;

struct Picture {
  int32_t width, height;
  std::vector<RGBA8> pixels;
  Picture(int32_t w, int32_t h, RGBA8 fill = {0, 0, 0, 0}) : width(w), height(h), pixels(size_t(w) * h, fill) {}
  // The view points into this object's vector, so the picture has to outlive the canvas's use of
  // it. The stride is in bytes, four per pixel.
  ImageRef<RGBA8> view() { return {width, height, int64_t(width) * 4, pixels.data()}; }
  RGBA8 at(int32_t x, int32_t y) const { return pixels[size_t(y) * width + x]; }
};

TEST(Canvas, InitializeLeavesOneIdentityStateAndOpaqueBlack) {
  Picture p(8, 8);
  Canvas canvas;
  canvas.initialize(p.view());
  // Leaves changed values in three stacked states, so the second initialize has something to
  // discard at each level.
  canvas.scale(3, 4);
  canvas.save();
  canvas.translate(1, 1);
  canvas.setFillRule(FillRule::evenOdd);
  canvas.save();
  canvas.setCompositeOp(CompositeOp::lighten);
  ASSERT_EQ(canvas.stateCount(), 3u);
  canvas.initialize(p.view());
  ASSERT_EQ(canvas.stateCount(), 1u);
  const CanvasState& s = canvas.state();
  EXPECT_EQ(s.a, 1);
  EXPECT_EQ(s.b, 0);
  EXPECT_EQ(s.c, 0);
  EXPECT_EQ(s.d, 0);
  EXPECT_EQ(s.e, 1);
  EXPECT_EQ(s.f, 0);
  EXPECT_EQ(s.fillRule, 0);
  EXPECT_EQ(s.compositeOp, 0);
  canvas.beginPath();
  // The picture started out fully transparent, so alpha 255 shows that black was really drawn and
  // that the default colour is opaque.
  canvas.rect(0, 0, 8, 8);
  canvas.fill();
  EXPECT_EQ(p.at(5, 5), (RGBA8{0, 0, 0, 255}));
}

TEST(Canvas, TranslationAppliesBeforeTheExistingTransform) {
  Picture p(64, 64);
  Canvas canvas;
  canvas.initialize(p.view());
  canvas.scale(2, 3);
  canvas.translate(5, 7);
  canvas.beginPath();
  canvas.moveTo(0, 0);
  // The translation is scaled too: 2 * (0 + 5) = 10 and 3 * (0 + 7) = 21. Applied after the scale
  // it would give 5 and 7.
  EXPECT_EQ(canvas.rasterizer().currentX24_8, 10 * 256);
  EXPECT_EQ(canvas.rasterizer().currentY24_8, 21 * 256);
  canvas.moveTo(1, 1);
  EXPECT_EQ(canvas.rasterizer().currentX24_8, 12 * 256);
  EXPECT_EQ(canvas.rasterizer().currentY24_8, 24 * 256);
  canvas.restore();  // the bound state stays
  EXPECT_EQ(canvas.stateCount(), 1u);
}

TEST(Canvas, PointsEnterTheRasterizerTruncatedTowardZeroAndSaturated) {
  struct Case {
    float pixels;
    int32_t x24_8;
  };
  // One pixel is 256 units: -1.5 gives -384, and 2.999 gives 767.7, cut to 767. -0.002 is about
  // -0.5 units and has to become 0, where rounding down would give -1. Values too large for
  // int32_t stop at its limits.
  const Case cases[] = {{-0.002f, 0}, {0.002f, 0}, {-1.5f, -384}, {2.999f, 767}, {1e30f, INT32_MAX},
                        {-INFINITY, INT32_MIN}};
  for (const Case& k : cases) {
    int32_t x = 12345;
    EXPECT_TRUE(toX24_8(k.pixels, x));
    EXPECT_EQ(x, k.x24_8) << k.pixels;
  }
  int32_t x = 12345;
  EXPECT_FALSE(toX24_8(NAN, x));
  // A NaN is refused and the output keeps its old value, so callers have to check the result
  // before using it.
  EXPECT_EQ(x, 12345);

  // The canvas ignores a point it cannot place.
  Picture p(16, 16);
  Canvas canvas;
  canvas.initialize(p.view());
  canvas.beginPath();
  canvas.moveTo(-0.002f, 3);
  EXPECT_EQ(canvas.rasterizer().currentX24_8, 0);
  canvas.lineTo(NAN, 9);
  // The NaN line before this one added nothing, and the path goes on from the earlier point.
  canvas.lineTo(8, 3);
  EXPECT_EQ(canvas.rasterizer().currentX24_8, 8 * 256);
  // Only control points are NaN here. The end point is finite, so the current point still moves to
  // (4, 4).
  canvas.bezierCurveTo(NAN, 1, 2, NAN, 4, 4);
  EXPECT_EQ(canvas.rasterizer().currentX, 4);
}

TEST(Canvas, ArcSweepAndSegmentCounts) {
  struct Case {
    float start, end;
    bool anticlockwise;
    float theta;
    int32_t segments;
  };
  // A sweep is limited to one full turn and is split into about one segment per quarter turn, with
  // a small tolerance: 0.01 radians over a quarter still takes one segment, 0.02 takes two. Going
  // clockwise from 0 to -90 degrees means the long way, 270 degrees in three segments. Equal
  // angles give no segments, and a NaN angle gives a NaN sweep with one segment.
  const Case cases[] = {
      {0, kTwoPi, false, kTwoPi, 4},
      {0, 2 * kTwoPi, false, kTwoPi, 4},
      {0, -kHalfPi, false, 3 * kHalfPi, 3},
      {0, -kHalfPi, true, -kHalfPi, 1},
      {0, kHalfPi + 0.01f, false, kHalfPi + 0.01f, 1},
      {0, kHalfPi + 0.02f, false, kHalfPi + 0.02f, 2},
      {0, -2 * kTwoPi, true, -kTwoPi, 4},
      {1, 1, false, 0, 0},
      {NAN, 1, false, NAN, 1},
  };
  for (const Case& k : cases) {
    ArcSweep s = arcSweep(k.start, k.end, k.anticlockwise);
    if (std::isnan(k.theta)) {
      EXPECT_TRUE(std::isnan(s.theta));
    } else {
      EXPECT_NEAR(s.theta, k.theta, 1e-5) << k.start << " " << k.end;
    }
    EXPECT_EQ(s.segments, k.segments) << k.start << " " << k.end << " " << k.anticlockwise;
  }
}

TEST(Canvas, ArcWithEqualAnglesAddsOnlyTheLineToItsStart) {
  Picture p(32, 32);
  Canvas canvas;
  canvas.initialize(p.view());
  canvas.beginPath();
  canvas.moveTo(2, 2);
  canvas.arc(16, 16, 8, kHalfPi, kHalfPi, false);
  const Rasterizer& r = canvas.rasterizer();
  // Uses the same cosine expression instead of assuming 16, because the float nearest to a quarter
  // turn doesn't have a cosine of exactly zero.
  EXPECT_EQ(r.currentX24_8, int32_t(256 * (16 + 8 * std::cos(kHalfPi))));
  EXPECT_EQ(r.currentY24_8, 24 * 256);
  int edges = 0;
  // The rasterizer keeps its edges in one linked list per row, so counting them means walking
  // every row's list. The single edge is the line from (2, 2) to the start of the arc.
  for (int32_t row = 0; row < 32; ++row)
    for (const RasterEdge* e = r.bucket(row); e; e = e->next) ++edges;
  EXPECT_EQ(edges, 1);
}

TEST(Canvas, FillCircleOfRadiusZeroChangesNothing) {
  Picture p(16, 16, {9, 8, 7, 6});
  Canvas canvas;
  canvas.initialize(p.view());
  canvas.setFillColor(0xFFFFFFFFu);
  canvas.fillCircle(8, 8, 0);
  for (const RGBA8& px : p.pixels) EXPECT_EQ(px, (RGBA8{9, 8, 7, 6}));
  // Shows that the same canvas and colour do draw once the radius is positive. Pixel (8, 1) is
  // more than 5 pixels above the centre and keeps its value.
  canvas.fillCircle(8, 8, 5);
  EXPECT_EQ(p.at(8, 8), (RGBA8{255, 255, 255, 255}));
  EXPECT_EQ(p.at(8, 1), (RGBA8{9, 8, 7, 6}));
}

TEST(Canvas, OverlappingRectanglesUniteUnderNonZeroAndLeaveAHoleUnderEvenOdd) {
  // The value 5 is not a named rule; the canvas treats it like even-odd.
  for (FillRule rule : {FillRule::nonZero, FillRule::evenOdd, FillRule(5)}) {
    Picture p(24, 24);
    Canvas canvas;
    canvas.initialize(p.view());
    canvas.setFillColor(0xFFFFFFFFu);
    canvas.setFillRule(rule);
    canvas.beginPath();
    canvas.rect(2, 2, 12, 12);
    canvas.rect(8, 8, 12, 12);
    canvas.fill();
    EXPECT_EQ(p.at(4, 4).r, 255);
    EXPECT_EQ(p.at(18, 18).r, 255);
    // The overlap spans 8 to 14, and column 11 is in the same group of four as the edge at 8, so
    // full coverage comes out as 253 there, not 255.
    EXPECT_EQ(p.at(11, 11).r, rule == FillRule::nonZero ? 253 : 0) << int(rule);  // beside an edge
    EXPECT_EQ(p.at(20, 4).r, 0);
  }
}

TEST(Canvas, SecondFillWithoutBeginPathFillsOnlyWhatWasAdded) {
  Picture p(16, 8);
  Canvas canvas;
  canvas.initialize(p.view());
  canvas.setFillColor(0xFF0000FFu);
  canvas.beginPath();
  canvas.rect(0, 0, 4, 8);
  canvas.fill();
  canvas.setFillColor(0xFF00FF00u);
  // The first fill used up the path's edges. Had the first rectangle stayed in the path, this fill
  // would have turned it green.
  canvas.rect(8, 0, 4, 8);
  canvas.fill();
  EXPECT_EQ(p.at(2, 4), (RGBA8{253, 0, 0, 253}));
  EXPECT_EQ(p.at(10, 4), (RGBA8{0, 253, 0, 253}));
  EXPECT_EQ(p.at(6, 4), (RGBA8{0, 0, 0, 0}));
}

TEST(Canvas, CompositeOpsOutsideTheRangeAreSourceOver) {
  // 0 is source-over itself; the other values match no operation. The canvas replaces them before
  // the sweep, where the rasterizer would stop the program over them, as the death test below
  // shows.
  for (int32_t op : {-1, 0, 5, 1000}) {
    Picture p(8, 4, {100, 100, 100, 0});
    Canvas canvas;
    canvas.initialize(p.view());
    canvas.setFillColor(0xFF0000FFu);
    canvas.setCompositeOp(CompositeOp(op));
    canvas.beginPath();
    canvas.rect(0, 0, 4, 4);
    canvas.fill();
    EXPECT_EQ(p.at(6, 2), (RGBA8{100, 100, 100, 0})) << op;  // no combine over uncovered pixels
  }
}

TEST(Canvas, CurveAfterCloseStartsAtTheSubPathStartButMeasuresFromTheFloatCurrentPoint) {
  Picture p(32, 32);
  Canvas canvas;
  canvas.initialize(p.view());
  canvas.beginPath();
  canvas.moveTo(0, 0);
  canvas.lineTo(10, 0);
  canvas.lineTo(10, 10);
  // After this the rasterizer stands at (0, 0), the start of the sub-path, while the float current
  // point is still (10, 10). The two differ until the next segment is added.
  canvas.closePath();
  // Straight as seen from (10, 10), bent as seen from (0, 0): one line when measured right.
  canvas.bezierCurveTo(13, 10, 17, 10, 20, 10);
  // The list for row 0 is expected to begin with the curve's line, the last edge added. The slope
  // is x per y scaled by 2^32, here 20 / 10 = 2.
  const RasterEdge* e = canvas.rasterizer().bucket(0);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->x24_40, 0);
  EXPECT_EQ(e->bottomY24_8, 10 * 256);
  EXPECT_EQ(e->slope, int64_t(2) << 32);  // from (0, 0) to (20, 10)
  int edges = 0;
  for (; e; e = e->next) ++edges;
  // The first side, from (0, 0) to (10, 0), is horizontal and adds no edge.
  EXPECT_EQ(edges, 3);  // the right side, the close and the curve's single line
}

TEST(Canvas, GradientFillsFollowUserCoordinates) {
  Picture p(64, 8);
  Canvas canvas;
  canvas.initialize(p.view());
  canvas.scale(2, 1);
  CanvasGradient* g = canvas.createLinearGradient(0, 0, 32, 0);  // spans the whole width once scaled
  g->addColorStop(0, 0xFF000000u);
  g->addColorStop(1, 0xFFFFFFFFu);
  canvas.setFillGradient(g);
  EXPECT_EQ(canvas.gradientCount(), 1);
  canvas.beginPath();
  // Reaches past the picture on all sides, so no shape edge falls inside it and the brightness
  // depends on the gradient alone.
  canvas.rect(-1, -1, 34, 10);
  canvas.fill();
  for (int32_t x = 1; x < 64; ++x) EXPECT_GE(p.at(x, 4).r, p.at(x - 1, 4).r) << x;
  EXPECT_LE(p.at(0, 4).r, 1);
  EXPECT_NEAR(p.at(32, 4).r, 127, 2);
  EXPECT_GE(p.at(63, 4).r, 250);

  // Rebinding recycles the pool's gradients.
  canvas.initialize(p.view());
  EXPECT_EQ(canvas.gradientCount(), 0);
  // The first gradient created after rebinding is the same object as before, now elliptical and
  // without stops. A pointer kept from before initialize therefore no longer refers to the
  // caller's gradient.
  EXPECT_EQ(canvas.createEllipticalGradient(4, 4, 4), g);
  EXPECT_EQ(g->kind, int32_t(PaintKind::elliptical));
  EXPECT_EQ(g->gradient->numStops(), 0u);
  EXPECT_NE(canvas.createAngularGradient(0, 4, 4), g);
  EXPECT_EQ(canvas.gradientCount(), 2);
}

TEST(CanvasDeathTest, CompositeOpOutOfRangeAtTheSweepIsFatal) {
  Rasterizer r;
  r.reset(0, 0, 4, 4);
  ColorPaint paint;
  std::vector<uint8_t> pixels(64);
  // The blit function is null, so the check of the operation has to stop the program before any
  // row is drawn.
  EXPECT_DEATH(r.rasterize(pixels.data(), 16, {&paint, nullptr}, CompositeOp(7)), "composite op");
}

// Without initialize, or after destroy, there is no state to transform with.
TEST(CanvasDeathTest, UseOutsideInitializeAndDestroyIsFatal) {
  struct Case {
    const char* name;
    void (*call)(Canvas&);
  };
  const Case cases[] = {
      {"translate", [](Canvas& c) { c.translate(1, 1); }},
      {"save", [](Canvas& c) { c.save(); }},
      {"setFillRule", [](Canvas& c) { c.setFillRule(FillRule::evenOdd); }},
      {"moveTo", [](Canvas& c) { c.moveTo(1, 1); }},
      {"state", [](Canvas& c) { (void)c.state(); }},
  };
  for (const Case& k : cases) {
    // EXPECT_DEATH runs the block in a child process, so the canvas is built inside it. The second
    // argument has to match the error output, which tells use before initialize from use after
    // destroy.
    EXPECT_DEATH(
        {
          Canvas canvas;
          k.call(canvas);
        },
        "before initialize")
        << k.name;
    EXPECT_DEATH(
        {
          std::vector<uint32_t> pixels(16);
          Canvas canvas;
          canvas.initialize({4, 4, 16, reinterpret_cast<graphics::RGBA8*>(pixels.data())});
          canvas.destroy();
          k.call(canvas);
        },
        "after destroy")
        << k.name;
  }
}

}  // namespace
}  // namespace vexel::canvas
