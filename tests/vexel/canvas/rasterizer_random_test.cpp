// Random polygons and curves, also self-intersecting and partly outside clips of every
// width, against a supersampled reference and the sweep's invariants.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "vexel/canvas/angularblit.h"
#include "vexel/canvas/canvas_testkit.h"
#include "vexel/canvas/colorblit.h"
#include "vexel/canvas/ellipticalblit.h"
#include "vexel/canvas/gradient.h"
#include "vexel/canvas/linearblit.h"
#include "vexel/canvas/rasterizer.h"

namespace vexel::canvas {
namespace {

using testing::Coverage;
using testing::PointF;

struct Clip {
  int32_t x0, y0, x1, y1;
};

struct Shape {
  std::vector<PointF> polygon;  // the reference outline
  bool curved = false;
};

// Builds the same shape into the rasterizer each time it is called.
struct RandomShape {
  std::vector<PointF> vertices;
  std::vector<bool> curveTo;  // vertex i is reached by a cubic through two random controls
  std::vector<PointF> controls;

  void build(Rasterizer& r) const {
    auto fixed = [](double v) { return int32_t(v * 256); };
    r.currentX24_8 = r.startX24_8 = fixed(vertices[0].x);
    r.currentY24_8 = r.startY24_8 = fixed(vertices[0].y);
    r.currentX = float(vertices[0].x);
    r.currentY = float(vertices[0].y);
    for (size_t i = 1; i <= vertices.size(); ++i) {
      PointF p = vertices[i % vertices.size()];
      if (curveTo[i % vertices.size()]) {
        PointF c1 = controls[2 * (i % vertices.size())], c2 = controls[2 * (i % vertices.size()) + 1];
        r.cubicTo(float(c1.x), float(c1.y), float(c2.x), float(c2.y), float(p.x), float(p.y));
      } else {
        r.lineTo(fixed(p.x), fixed(p.y));
        r.currentX = float(p.x);
        r.currentY = float(p.y);
      }
    }
    r.lineTo(r.startX24_8, r.startY24_8);
  }

  // The outline with each cubic sampled finely.
  std::vector<PointF> outline() const {
    std::vector<PointF> out{vertices[0]};
    for (size_t i = 1; i <= vertices.size(); ++i) {
      size_t k = i % vertices.size();
      PointF p0 = out.back(), p3 = vertices[k];
      if (!curveTo[k]) {
        out.push_back(p3);
        continue;
      }
      PointF p1 = controls[2 * k], p2 = controls[2 * k + 1];
      for (int s = 1; s <= 64; ++s) {
        double t = s / 64.0, m = 1 - t;
        out.push_back({m * m * m * p0.x + 3 * m * m * t * p1.x + 3 * m * t * t * p2.x + t * t * t * p3.x,
                       m * m * m * p0.y + 3 * m * m * t * p1.y + 3 * m * t * t * p2.y + t * t * t * p3.y});
      }
    }
    out.pop_back();  // back at the start
    return out;
  }
  bool curved() const { return std::find(curveTo.begin(), curveTo.end(), true) != curveTo.end(); }
};

// Checks after every row that the blitter left every cell zero (the sweep clears the one
// at the end of the row itself).
struct CheckedBlit {
  Blitter inner;
  const Rasterizer* rasterizer;
  int32_t rowsWithLeftovers = 0;

  static void blit(void* self, uint8_t* row, int32_t* cells, const uint64_t* mask, int32_t xClip0, int32_t xClip1,
                   int32_t y) {
    auto* c = static_cast<CheckedBlit*>(self);
    c->inner.blit(c->inner.paintData, row, cells, mask, xClip0, xClip1, y);
    size_t rowEnd = size_t((xClip1 + 3) & ~3);
    for (size_t i = 0; i < c->rasterizer->cellCount(); ++i) {
      if (i != rowEnd && cells[i] != 0) {
        ++c->rowsWithLeftovers;
        return;
      }
    }
  }
};

TEST(RasterizerRandom, CoverageMatchesSupersamplingAndTheSweepKeepsItsInvariants) {
  std::mt19937 rng(1234);
  auto uniform = [&rng](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
  auto integer = [&rng](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };

  const BlitFunction blitters[] = {blitColorNonZero,      blitColorEvenOdd,      blitLinearNonZero,
                                   blitLinearEvenOdd,     blitEllipticalNonZero, blitEllipticalEvenOdd,
                                   blitAngularNonZero,    blitAngularEvenOdd};
  Gradient gradient;
  gradient.addColorStop(0, 0xFF2040F0u);
  gradient.addColorStop(0.6f, 0x8000FF00u);
  gradient.addColorStop(1, 0xFFFFFFFFu);

  Rasterizer r;  // one rasterizer throughout, as a canvas reuses its own
  for (int trial = 0; trial < 400; ++trial) {
    const int32_t width = integer(1, 70), height = integer(1, 40);
    Clip clip{integer(0, width - 1), integer(0, height - 1), 0, 0};
    clip.x1 = integer(clip.x0 + 1, width);
    clip.y1 = integer(clip.y0 + 1, height);

    RandomShape shape;
    const int vertices = integer(3, 9);
    const bool withCurves = trial % 3 == 2;
    for (int v = 0; v < vertices; ++v) {
      shape.vertices.push_back({uniform(clip.x0 - 12, clip.x1 + 12), uniform(clip.y0 - 8, clip.y1 + 8)});
      shape.curveTo.push_back(withCurves && integer(0, 1) == 1);
      for (int c = 0; c < 2; ++c) shape.controls.push_back({uniform(clip.x0 - 12, clip.x1 + 12), uniform(clip.y0 - 8, clip.y1 + 8)});
    }
    // The reference samples the outline at the 24.8 positions the rasterizer sees.
    std::vector<PointF> outline = shape.outline();
    if (!shape.curved()) {
      for (PointF& p : outline) p = {std::trunc(p.x * 256) / 256, std::trunc(p.y * 256) / 256};
    }

    // Coverage against the reference.
    r.reset(clip.x0, clip.y0, clip.x1, clip.y1);
    shape.build(r);
    for (int32_t row = 0; row < clip.y1; ++row) {
      for (const RasterEdge* e = r.bucket(row); e; e = e->next) {
        int64_t bottomX = e->x24_40 + int64_t(e->bottomY24_8 - e->topY24_8) * e->slope;
        EXPECT_LT(e->topY24_8, e->bottomY24_8) << "trial " << trial;
        EXPECT_GE(e->topY24_8, clip.y0 * 256);
        EXPECT_LE(e->bottomY24_8, clip.y1 * 256);
        for (int64_t x : {e->x24_40 >> 32, bottomX >> 32}) {
          EXPECT_GE(x, clip.x0 * 256) << "trial " << trial;
          EXPECT_LE(x, clip.x1 * 256) << "trial " << trial;
        }
      }
    }
    Coverage coverage(width, height);
    coverage.sweep(r);
    double worst = 0, total = 0;
    for (int32_t y = clip.y0; y < clip.y1; ++y)
      for (int32_t x = clip.x0; x < clip.x1; ++x) {
        double error = std::fabs(coverage.at(x, y) / 32768.0 - testing::supersampledWinding(outline, x, y));
        worst = std::max(worst, error);
        total += error;
      }
    // Sampling misses up to about 1/16 of a pixel per edge through it. Flattening keeps a
    // curve within about half a pixel of its chords, so along a curve the area may differ
    // by that much per pixel of its length.
    if (shape.curved()) {
      double length = 0;
      for (size_t i = 0; i < outline.size(); ++i) {
        PointF a = outline[i], b = outline[(i + 1) % outline.size()];
        length += std::hypot(b.x - a.x, b.y - a.y);
      }
      EXPECT_LE(worst, 0.6) << "trial " << trial;
      EXPECT_LE(total, 0.55 * length) << "trial " << trial;
    } else {
      EXPECT_LE(worst, 0.2) << "trial " << trial;
      EXPECT_LE(total / (double(clip.x1 - clip.x0) * (clip.y1 - clip.y0)), 0.02) << "trial " << trial;
    }
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x)
        if (x < clip.x0 || x >= clip.x1 || y < clip.y0 || y >= clip.y1) {
          ASSERT_EQ(coverage.at(x, y), 0) << "trial " << trial << " at " << x << "," << y;
        }

    // Real blitters and composite operations: nothing outside the clip changes, and no
    // cell survives its row.
    std::vector<uint8_t> before(size_t(width) * height * 4);
    for (uint8_t& b : before) b = uint8_t(integer(0, 255));
    std::vector<uint8_t> pixels8 = before;
    ColorPaint solid;
    solid.set(uint32_t(integer(0, 0x7FFFFFFF)) * 2u + 1u);
    GradientPaint paint{&gradient, float(uniform(0, 20)), float(uniform(0, 20)), float(uniform(-3, 3)),
                        float(uniform(-3, 3)), float(uniform(-3, 3)), float(uniform(-3, 3))};
    const int family = integer(0, 7);
    const auto op = CompositeOp(integer(0, 4));
    CheckedBlit checked{{family < 2 ? static_cast<void*>(&solid) : &paint, blitters[family]}, &r};
    r.reset(clip.x0, clip.y0, clip.x1, clip.y1);
    shape.build(r);
    r.rasterize(pixels8.data(), int64_t(width) * 4, {&checked, CheckedBlit::blit}, op);
    EXPECT_EQ(checked.rowsWithLeftovers, 0) << "trial " << trial;
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x)
        if (x < clip.x0 || x >= clip.x1 || y < clip.y0 || y >= clip.y1) {
          size_t i = (size_t(y) * width + x) * 4;
          ASSERT_EQ(std::memcmp(&pixels8[i], &before[i], 4), 0)
              << "trial " << trial << " wrote " << x << "," << y << " outside the clip";
        }
    // Solid source-over follows the reference coverage within the rounding of its two paths.
    if (family < 2 && op == CompositeOp::sourceOver) {
      for (int32_t y = clip.y0; y < clip.y1; ++y)
        for (int32_t x = clip.x0; x < clip.x1; ++x) {
          int32_t a = coverage.at(x, y);
          double k = family == 0 ? std::min(std::abs(a), 32767) / 32767.0
                                 : [&] { int32_t w = a & 0xFFFF; return (w < 32768 ? w : 65535 - w) / 32767.0; }();
          double alpha = k * (solid.color >> 24) / 255.0;
          for (int c = 0; c < 4; ++c) {
            size_t i = (size_t(y) * width + x) * 4 + c;
            double expected = before[i] + (double(solid.color >> (8 * c) & 255) - before[i]) * alpha;
            ASSERT_NEAR(pixels8[i], expected, 3.0) << "trial " << trial << " at " << x << "," << y;
          }
        }
    }
  }
}

}  // namespace
}  // namespace vexel::canvas
