/*
 * Draws small shapes with hand-computed coverage and checks the rasterizer's edges, buffers and
 * swept output. A test resets the rasterizer to a clip, sets the current point and adds segments,
 * then looks at the edge buckets and blocks or sweeps into a Coverage grid. In that grid 32768 is
 * one fully covered pixel, and the sign tells the drawing direction. Sweeping uses up the edges,
 * so a shape has to be added again before it can be drawn again.
 */
#include "vexel/canvas/rasterizer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "vexel/canvas/canvas_testkit.h"

namespace vexel::canvas {
namespace {

using testing::Coverage;

// Converts pixels to 24.8 fixed point, so 10.5 becomes 2688. The cast truncates toward zero, but
// the halves and quarters used here convert exactly.
constexpr int32_t px(double pixels) { return int32_t(pixels * 256); }

// Starts at the first point, so the loop's first lineTo has no length, and the last lineTo closes
// the outline. Only the fixed-point position is set, so a cubicTo after this would need currentX
// and currentY set too.
void polygon(Rasterizer& r, std::initializer_list<std::pair<double, double>> points) {
  auto first = *points.begin();
  r.currentX24_8 = r.startX24_8 = px(first.first);
  r.currentY24_8 = r.startY24_8 = px(first.second);
  for (auto [x, y] : points) r.lineTo(px(x), px(y));
  r.lineTo(r.startX24_8, r.startY24_8);
}

// Cells are shared by the rows of a sweep, so a value left behind would add coverage to whatever
// is drawn next.
bool cellsAllZero(const Rasterizer& r) {
  for (size_t i = 0; i < r.cellCount(); ++i)
    if (r.cells()[i] != 0) return false;
  return true;
}

TEST(Rasterizer, SquareOnIntegerCoordinatesCoversSixteenPixelsWithTheDrawingDirectionsSign) {
  for (int direction : {1, -1}) {
    Rasterizer r;
    r.reset(0, 0, 10, 10);
    if (direction > 0) {
      polygon(r, {{2, 2}, {2, 6}, {6, 6}, {6, 2}});  // anticlockwise on screen: left side runs down
    } else {
      polygon(r, {{2, 2}, {6, 2}, {6, 6}, {2, 6}});
    }
    Coverage c(10, 10);
    c.sweep(r);
    for (int32_t y = 0; y < 10; ++y)
      for (int32_t x = 0; x < 10; ++x) {
        bool inside = x >= 2 && x < 6 && y >= 2 && y < 6;
        EXPECT_EQ(c.at(x, y), inside ? direction * 32768 : 0) << x << "," << y;
      }
    EXPECT_TRUE(cellsAllZero(r));
  }
}

TEST(Rasterizer, DiagonalOfATriangleHalvesThePixelsItCrosses) {
  Rasterizer r;
  r.reset(0, 0, 12, 12);
  polygon(r, {{1, 1}, {1, 9}, {9, 1}});
  Coverage c(12, 12);
  c.sweep(r);
  for (int32_t y = 0; y < 12; ++y)
    for (int32_t x = 0; x < 12; ++x) {
      int32_t expected = 0;
      // The long side lies on x + y = 10. A pixel with x + y = 8 has its far corner on that line
      // and is whole, while one with x + y = 9 is cut corner to corner, which leaves 32768 / 2 =
      // 16384.
      if (x >= 1 && y >= 1 && x + y < 9) expected = 32768;
      if (x >= 1 && y >= 1 && x + y == 9) expected = 16384;
      EXPECT_EQ(c.at(x, y), expected) << x << "," << y;
    }
}

TEST(Rasterizer, PathsBesideTheClipCollapseOntoItsEdges) {
  struct Case {
    double x0, x1;
    int32_t firstCovered, endCovered;  // columns with full coverage
  };
  const Case cases[] = {
      {-30, -20, 0, 0},  // wholly left: the sides cancel on the left edge
      {30, 40, 0, 0},    // wholly right
      {-10, 10, 0, 10},  // the left side becomes a run on the clip's left edge
      {5, 40, 5, 16},    // the right side becomes a run on the right edge
  };
  for (const Case& k : cases) {
    Rasterizer r;
    r.reset(0, 0, 16, 8);
    polygon(r, {{k.x0, 2}, {k.x0, 6}, {k.x1, 6}, {k.x1, 2}});
    Coverage c(16, 8);
    c.sweep(r);
    for (int32_t y = 0; y < 8; ++y)
      for (int32_t x = 0; x < 16; ++x) {
        // Equal first and end columns make this false for every x, which is how the two cases
        // wholly outside expect an empty grid.
        bool covered = y >= 2 && y < 6 && x >= k.firstCovered && x < k.endCovered;
        EXPECT_EQ(c.at(x, y), covered ? 32768 : 0) << k.x0 << ": " << x << "," << y;
      }
    EXPECT_TRUE(cellsAllZero(r));
  }
}

TEST(Rasterizer, SegmentEnteringFromTheLeftSplitsIntoARunAndAnEdge) {
  Rasterizer r;
  r.reset(0, 0, 16, 12);
  r.currentX24_8 = px(-10);
  r.currentY24_8 = 0;
  // The line moves two pixels right for each row, so from x = -10 it meets the clip's left edge at
  // y = 5. Above that it becomes the run, and below it an edge from (0, 5) to (10, 10).
  r.lineTo(px(10), px(10));
  const RasterEdge* edge = r.bucket(5);
  ASSERT_NE(edge, nullptr);
  EXPECT_EQ(edge->next, nullptr);
  EXPECT_EQ(edge->x24_40, 0);
  EXPECT_EQ(edge->topY24_8, px(5));
  EXPECT_EQ(edge->bottomY24_8, px(10));
  for (int32_t row = 0; row < 12; ++row)
    if (row != 5) {
      // An edge is listed only under the row of its top, and the run is kept apart from the
      // buckets.
      EXPECT_EQ(r.bucket(row), nullptr) << row;
    }
  // The run covers rows 0 to 4 across the whole clip.
  Coverage c(16, 12);
  c.sweep(r);
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 16; ++x) EXPECT_EQ(c.at(x, y), 32768) << x << "," << y;
}

TEST(Rasterizer, HorizontalSegmentAddsNoEdgeButMovesTheCurrentPoint) {
  Rasterizer r;
  r.reset(0, 0, 8, 8);
  r.currentX24_8 = px(1);
  r.currentY24_8 = px(3);
  r.lineTo(px(6), px(3));
  EXPECT_EQ(r.currentX24_8, px(6));
  EXPECT_EQ(r.bucket(3), nullptr);
  // Blocks are taken only when an edge needs one.
  EXPECT_EQ(r.firstBlock(), nullptr);
}

TEST(Rasterizer, SecondSweepWithoutNewSegmentsDrawsNothing) {
  Rasterizer r;
  r.reset(0, 0, 10, 10);
  polygon(r, {{1.5, 1.25}, {8.5, 2}, {4, 8.75}});
  Coverage first(10, 10), second(10, 10);
  first.sweep(r);
  second.sweep(r);
  // Without this, a first sweep that drew nothing would let the test pass.
  EXPECT_NE(first.values, second.values);
  EXPECT_EQ(second.values, std::vector<int32_t>(100, 0));
}

TEST(Rasterizer, EdgesBeyondOneBlockTakeASecondBlockThatResetsReuse) {
  Rasterizer r;
  r.reset(0, 0, 64, 64);
  auto addTeeth = [&r] {
    r.currentX24_8 = r.currentY24_8 = 0;
    // The first lineTo runs along y = 0 and adds no edge, and the last ends at y = 59.5, still
    // inside the clip.
    for (int i = 0; i < 120; ++i) r.lineTo(px(i % 2 ? 40 : 10), px(i * 0.5));  // 119 sloped edges
  };
  addTeeth();
  EdgeBlock* first = r.firstBlock();
  ASSERT_NE(first, nullptr);
  EdgeBlock* second = first->next;
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->next, nullptr);
  Coverage c(64, 64);
  c.sweep(r);
  r.reset(0, 0, 64, 64);
  addTeeth();
  // The same addresses show that reset keeps the chain of blocks and that refilling starts again
  // from its head.
  EXPECT_EQ(r.firstBlock(), first);
  EXPECT_EQ(first->next, second);
  EXPECT_EQ(second->next, nullptr);
}

TEST(Rasterizer, CubicWithCoincidentControlAndEndPointsAddsNothing) {
  Rasterizer r;
  r.reset(0, 0, 16, 16);
  r.currentX = 1;
  r.currentY = 1;
  r.cubicTo(9, 9, 9, 9, 9, 9);
  EXPECT_EQ(r.firstBlock(), nullptr);
  // Neither the float nor the fixed-point position moves to (9, 9), although the curve starts away
  // from it.
  EXPECT_EQ(r.currentX, 1);
  EXPECT_EQ(r.currentX24_8, 0);
}

TEST(Rasterizer, RightEdgeAtTenAndAHalfHalvesPixelTen) {
  Rasterizer r;
  r.reset(0, 0, 12, 4);
  polygon(r, {{2, 1}, {2, 3}, {10.5, 3}, {10.5, 1}});
  Coverage c(12, 4);
  c.sweep(r);
  EXPECT_EQ(c.at(9, 2), 32768);
  EXPECT_EQ(c.at(10, 2), 16384);
  EXPECT_EQ(c.at(11, 2), 0);
}

TEST(Rasterizer, ResetSizesBuffersToPowersOfTwo) {
  struct Case {
    int32_t width, height;
    size_t cells, maskWords, buckets, deltas, scratch;
  };
  // Scratch is not a power of two: it is 4 * width + 12 in each case, so 824 gives 3308. Width 61
  // already needs 128 cells, because a row end rounded up to 64 is itself a cell index and takes a
  // 65th cell.
  const Case cases[] = {
      {1, 1, 64, 1, 2, 64, 16},
      {61, 62, 128, 1, 64, 128, 256},
      {125, 126, 256, 1, 128, 256, 512},
      {256, 300, 512, 2, 512, 512, 1036},
      {824, 584, 1024, 4, 1024, 1024, 3308},
  };
  for (const Case& k : cases) {
    Rasterizer r;
    r.reset(0, 0, k.width, k.height);
    EXPECT_EQ(r.cellCount(), k.cells) << k.width;
    EXPECT_EQ(r.maskWords(), k.maskWords) << k.width;
    EXPECT_EQ(r.bucketCount(), k.buckets) << k.height;
    EXPECT_EQ(r.deltaCount(), k.deltas) << k.height;
    EXPECT_EQ(r.scratchBytes(), k.scratch) << k.width;
  }
}

TEST(Rasterizer, CurvesOfHugeOrNonFiniteCoordinatesEndAndKeepTheInvariants) {
  const float huge = 3e38f, inf = INFINITY, nan = NAN;
  const float cases[][6] = {
      {huge, -huge, -huge, huge, 5, 5},
      {1e9f, 3, -1e9f, 4, 6, 2},
      {inf, 0, 0, inf, 5, 5},
      {nan, 1, 2, 3, 4, 4},
      {1, 2, 3, 4, nan, 4},
  };
  for (const auto& k : cases) {
    Rasterizer r;
    r.reset(0, 0, 8, 8);
    r.currentX = 1;
    r.currentY = 1;
    r.currentX24_8 = r.currentY24_8 = px(1);
    // No coverage is expected for such input. The call has to return, and the sweep after it has
    // to leave the cells zero.
    r.cubicTo(k[0], k[1], k[2], k[3], k[4], k[5]);
    r.lineTo(px(1), px(1));
    Coverage c(8, 8);
    c.sweep(r);
    EXPECT_TRUE(cellsAllZero(r));
  }
}

}  // namespace
}  // namespace vexel::canvas
