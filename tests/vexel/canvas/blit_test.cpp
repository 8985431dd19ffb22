/*
 * Checks the blit functions pixel by pixel, with expected channel values exact to one step. In
 * most tests a Target feeds rectangles to a rasterizer, whose sweep hands each row's accumulated
 * coverage to the blit under test together with an untyped paint pointer; one test calls a blit
 * directly on cells it prepared. Paint and blit have to belong to the same family, since the
 * compiler can't check the pointer. Much of the arithmetic depends on whether a group of four
 * pixels contains an edge or is part of a constant run, so the sampled columns are chosen by
 * group.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "vexel/canvas/angularblit.h"
#include "vexel/canvas/colorblit.h"
#include "vexel/canvas/ellipticalblit.h"
#include "vexel/canvas/gradient.h"
#include "vexel/canvas/linearblit.h"
#include "vexel/canvas/rasterizer.h"

namespace vexel::canvas {
namespace {

// Four bytes in memory order r, g, b, a, so a vector of these can be handed to the rasterizer as
// raw RGBA8 rows. The defaulted comparison covers all four channels.
struct Pixel {
  uint8_t r, g, b, a;
  friend bool operator==(const Pixel&, const Pixel&) = default;
};

// The channels are widened to int because a uint8_t would be printed as a character in a failure
// message.
std::ostream& operator<<(std::ostream& os, const Pixel& p) {
  return os << "(" << int(p.r) << ", " << int(p.g) << ", " << int(p.b) << ", " << int(p.a) << ")";
}

// Red is in the lowest byte and alpha in the highest: 0xFF0000FF unpacks to {255, 0, 0, 255},
// opaque red.
Pixel unpack(uint32_t c) { return {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), uint8_t(c >> 24)}; }

// An RGBA8 target filled with one colour, drawn into through a rasterizer clipped to it.
struct Target {
  int32_t width, height;
  std::vector<Pixel> pixels;
  Rasterizer rasterizer;

  Target(int32_t w, int32_t h, Pixel fill) : width(w), height(h), pixels(size_t(w) * size_t(h), fill) {
    rasterizer.reset(0, 0, w, h);
  }
  // Adds a rectangle; clockwise on screen when direction is -1.
  void rect(double x0, double y0, double x1, double y1, int direction = 1) {
    // Converts to 24.8 fixed point, truncating toward zero: 1.5 becomes 384.
    auto p = [](double v) { return int32_t(v * 256); };
    Rasterizer& r = rasterizer;
    // Setting the current point directly starts the outline without adding an edge. The four
    // lineTo calls then run from there around the rectangle, and the last one returns to this
    // corner to close it.
    r.currentX24_8 = p(x0);
    r.currentY24_8 = p(y0);
    if (direction > 0) {
      r.lineTo(p(x0), p(y1));
      r.lineTo(p(x1), p(y1));
      r.lineTo(p(x1), p(y0));
    } else {
      r.lineTo(p(x1), p(y0));
      r.lineTo(p(x1), p(y1));
      r.lineTo(p(x0), p(y1));
    }
    r.lineTo(p(x0), p(y0));
  }
  void fill(BlitFunction blit, void* paint, CompositeOp op = CompositeOp::sourceOver) {
    rasterizer.rasterize(reinterpret_cast<uint8_t*>(pixels.data()), int64_t(width) * 4, {paint, blit}, op);
    // Empties the path and restores the clip, so a Target can be filled again without the previous
    // outline.
    rasterizer.reset(0, 0, width, height);
  }
  Pixel at(int32_t x, int32_t y = 0) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

struct OneColorGradient {
  Gradient gradient;
  GradientPaint paint;
  explicit OneColorGradient(uint32_t color) {
    gradient.addColorStop(0, color);
    // The paint points at this object's own gradient member. A copy would still point at the
    // gradient of the object it was copied from, so use it in place.
    paint = {&gradient, 0, 0, 1, 0, 0, 1};
  }
};

// A rectangle over columns 0 to 7 of one row: group 0 holds its left edge and is drawn as
// a changed group, group 1 is a constant run.
TEST(Blitters, FullCoverageDiffersBetweenChangedGroupsAndConstantRunsByFamily) {
  struct Case {
    const char* name;
    BlitFunction blit;
    bool gradient;
    uint32_t paint;
    Pixel background;
    // Expected red value in columns 0 to 3, and in columns 4 to 7.
    uint8_t changed, run;
  };
  const Pixel black{0, 0, 0, 255}, white{255, 255, 255, 255};
  const Case cases[] = {
      {"solid white", blitColorNonZero, false, 0xFFFFFFFFu, black, 253, 255},
      {"linear white", blitLinearNonZero, true, 0xFFFFFFFFu, black, 254, 254},
      {"elliptical white", blitEllipticalEvenOdd, true, 0xFFFFFFFFu, black, 254, 254},
      {"angular white", blitAngularNonZero, true, 0xFFFFFFFFu, black, 255, 255},
      {"solid black", blitColorEvenOdd, false, 0xFF000000u, white, 2, 0},
      {"linear black", blitLinearEvenOdd, true, 0xFF000000u, white, 1, 1},
      {"angular black", blitAngularEvenOdd, true, 0xFF000000u, white, 0, 0},
  };
  for (const Case& k : cases) {
    Target t(12, 1, k.background);
    t.rect(0, 0, 8, 1);
    ColorPaint solid;
    solid.set(k.paint);
    OneColorGradient gradient(k.paint);
    // The blit receives a bare void*, so the flag has to select the paint type that the blit casts
    // back to: GradientPaint for gradients, ColorPaint for solid colours.
    t.fill(k.blit, k.gradient ? static_cast<void*>(&gradient.paint) : &solid);
    // Columns 0 and 3 are the ends of group 0, columns 4 and 7 the ends of group 1. Column 8 is
    // the first one outside the rectangle and has to keep the background exactly.
    EXPECT_EQ(t.at(0).r, k.changed) << k.name;
    EXPECT_EQ(t.at(3).r, k.changed) << k.name;
    EXPECT_EQ(t.at(4).r, k.run) << k.name;
    EXPECT_EQ(t.at(7).r, k.run) << k.name;
    EXPECT_EQ(t.at(8), k.background) << k.name;
  }
}

TEST(Blitters, SolidRunBelowOneTwoHundredFiftySixthOfAPixelIsNotDrawn) {
  // The two values sit on either side of the threshold: 127 leaves the white row untouched, 128
  // darkens it by one step to 254.
  for (int32_t accumulated : {127, 128}) {
    // No group is marked: the whole row is one constant run, its value in the first cell.
    std::vector<int32_t> cells(72, 0);
    cells[0] = accumulated;
    const uint64_t mask = 0;
    std::vector<Pixel> row(64, Pixel{255, 255, 255, 255});
    ColorPaint black;
    black.set(0xFF000000u);
    // The blit is called directly, without a rasterizer, so that the accumulated value is exactly
    // the one under test.
    blitColorNonZero(&black, reinterpret_cast<uint8_t*>(row.data()), cells.data(), &mask, 0, 64, 0);
    EXPECT_EQ(row[10].r, accumulated < 128 ? 255 : 254) << accumulated;
  }
}

TEST(Blitters, OverlapFollowsTheFillRuleAndTheDirections) {
  struct Case {
    int secondDirection;
    BlitFunction blit;
    bool overlapCovered;
  };
  // Two rectangles drawn the same way wind the overlap twice, which non-zero fills and even-odd
  // leaves empty. Drawn in opposite directions they cancel to zero, which is empty under both
  // rules.
  const Case cases[] = {
      {1, blitColorNonZero, true},
      {1, blitColorEvenOdd, false},
      {-1, blitColorNonZero, false},
      {-1, blitColorEvenOdd, false},
  };
  for (const Case& k : cases) {
    Target t(16, 8, Pixel{0, 0, 0, 0});
    t.rect(0, 0, 10, 8);
    t.rect(6, 0, 16, 8, k.secondDirection);
    ColorPaint white;
    white.set(0xFFFFFFFFu);
    t.fill(k.blit, &white);
    EXPECT_EQ(t.at(8, 4).r, k.overlapCovered ? 253 : 0) << k.secondDirection;  // in a changed group
    // Column 2 shares its group with the edge at 0, while column 13 lies in a group without an
    // edge inside it. The bound accepts the slightly different full values of both kinds.
    EXPECT_GE(t.at(2, 4).r, 253);
    EXPECT_GE(t.at(13, 4).r, 253);
  }
}

// Opaque colours over transparent black in a constant run keep each channel but one step.
Pixel linearRunOverBlack(uint32_t color) {
  Pixel p = unpack(color);
  // Scales by 65534/65536 and truncates: 255 gives 254 and 20 gives 19. Any non-zero channel loses
  // exactly one step and zero stays zero.
  auto f = [](uint8_t c) { return uint8_t((c * 65534u) >> 16); };
  return {f(p.r), f(p.g), f(p.b), f(p.a)};
}

TEST(Blitters, LinearGradientClampsToTheTableEnds) {
  Gradient gradient;
  gradient.addColorStop(0, 0xFF0000FFu);
  gradient.addColorStop(1, 0xFFFF0000u);
  const GradientTable table = gradient.lookupTable();
  GradientPaint paint{&gradient, 10, 0, 1, 0, 0, 0};  // u = x - 10
  for (BlitFunction blit : {blitLinearNonZero, blitLinearEvenOdd}) {
    Target t(300, 1, Pixel{0, 0, 0, 0});
    t.rect(-5, 0, 305, 1);  // both sides collapse onto the clip: the row is one constant run
    t.fill(blit, &paint);
    // The paint maps column x to table entry x - 10. Column 4 gives -6 and clamps to the first
    // entry, column 110 gives entry 100, column 264 gives 254, the last of 255 entries, and column
    // 299 gives 289 and clamps to that last entry.
    EXPECT_EQ(t.at(4), linearRunOverBlack(table.colors[0]));
    EXPECT_EQ(t.at(110), linearRunOverBlack(table.colors[100]));
    EXPECT_EQ(t.at(264), linearRunOverBlack(table.colors[table.length - 1]));
    EXPECT_EQ(t.at(299), linearRunOverBlack(table.colors[table.length - 1]));
  }
}

TEST(Blitters, EllipticalGradientFollowsTheDistanceFromItsCentre) {
  Gradient gradient;
  gradient.addColorStop(0, 0xFF000000u);
  gradient.addColorStop(1, 0xFFFFFFFFu);  // 255 entries, entry j is grey j
  // The factor 4 scales distance in pixels to table entries. Pixel (23, 24) is offset by (3, 4),
  // so its distance 5 becomes entry 20, or 0x14.
  GradientPaint paint{&gradient, 20, 20, 4, 0, 0, 4};
  Target t(41, 41, Pixel{0, 0, 0, 0});
  t.rect(-1, -1, 42, 42);
  t.fill(blitEllipticalNonZero, &paint);
  EXPECT_EQ(t.at(23, 24).r, linearRunOverBlack(0xFF141414u).r);  // distance 5: entry 20
  EXPECT_EQ(t.at(20, 10).r, linearRunOverBlack(0xFF282828u).r);  // distance 10: entry 40
  EXPECT_EQ(t.at(20, 20).r, 0);
}

TEST(Blitters, AngularIndexTurnsFromPlusUTowardPlusV) {
  Gradient gradient;
  gradient.addColorStop(0, 0xFF000000u);
  gradient.addColorStop(1, 0xFFFFFFFFu);  // 255 entries, entry j is grey j
  GradientPaint paint{&gradient, 20, 20, 1, 0, 0, 1};
  for (BlitFunction blit : {blitAngularNonZero, blitAngularEvenOdd}) {
    Target t(41, 41, Pixel{0, 0, 0, 0});
    t.rect(-1, -1, 42, 42);
    t.fill(blit, &paint);
    EXPECT_EQ(t.at(30, 20).r, 0);    // +u
    // A quarter of 255 entries is 63.75, a half 127.5 and three quarters 191.25, each truncated.
    // Since y grows downward, +v is below the centre and the index grows clockwise on screen.
    EXPECT_EQ(t.at(20, 30).r, 63);   // +v, about n/4
    EXPECT_EQ(t.at(10, 20).r, 127);  // -u, about n/2
    EXPECT_EQ(t.at(20, 10).r, 191);  // -v, about 3n/4
    EXPECT_EQ(t.at(30, 20).a, 255);  // an opaque gradient is stored in full runs
  }
}

TEST(Blitters, CompositeOperationsCombineTheDrawnRowWithTheTarget) {
  struct Case {
    CompositeOp op;
    Pixel before, covered, uncovered;
  };
  // Uncovered pixels inside the clip change too: alpha becomes 255 for all four operations, and
  // lighten and darken also take one step off the target's colours, 200 to 199. Where red covers,
  // add saturates 100 + 255 at 255, subtract stops at 0, and lighten and darken take the maximum
  // or minimum per channel with that reduced target.
  const Case cases[] = {
      {CompositeOp::add, {100, 100, 100, 0}, {255, 100, 100, 255}, {100, 100, 100, 255}},
      {CompositeOp::subtract, {100, 100, 100, 0}, {0, 100, 100, 255}, {100, 100, 100, 255}},
      {CompositeOp::lighten, {200, 255, 10, 7}, {255, 254, 9, 255}, {199, 254, 9, 255}},
      {CompositeOp::darken, {200, 255, 10, 7}, {199, 0, 0, 255}, {199, 254, 9, 255}},
  };
  ColorPaint red;
  red.set(0xFF0000FFu);
  for (const Case& k : cases) {
    Target t(12, 1, k.before);
    t.rect(0, 0, 8, 1);
    t.fill(blitColorNonZero, &red, k.op);
    EXPECT_EQ(t.at(5), k.covered) << int(k.op);
    EXPECT_EQ(t.at(10), k.uncovered) << int(k.op);
  }
}

}  // namespace
}  // namespace vexel::canvas
