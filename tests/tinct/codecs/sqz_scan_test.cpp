/*
 * Checks the four orders in which a scan walks the positions of a rectangle. A scan gets its kind
 * first, then startScan prepares it for a size and leaves it on the first position, and
 * nextScanPosition moves it on until it returns false. Two helpers collect or count those
 * positions. The tests hold them against the full rectangle, against sequences written out by hand
 * and against the plane that storeInScanOrder fills.
 */
#include "tinct/codecs/sqz_scan.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "tinct/codecs/sqz_format.h"

namespace tinct::codecs {
namespace {

using Positions = std::vector<std::pair<uint64_t, uint64_t>>;

// startScan already leaves the scan on a valid position, so the loop records before it advances;
// advancing first would lose (0, 0). The start is checked with EXPECT because gtest's fatal
// asserts need a function that returns void.
Positions walk(uint32_t kind, uint64_t w, uint64_t h, size_t limit = SIZE_MAX) {
  SqzScan scan;
  scan.kind = kind;
  EXPECT_EQ(startScan(scan, w, h), 0);
  Positions out;
  do out.emplace_back(scan.x, scan.y);
  while (out.size() < limit && nextScanPosition(scan));
  return out;
}

// Every position of the rectangle exactly once, and nothing outside it.
::testing::AssertionResult visitsEachOnce(uint32_t kind, uint64_t w, uint64_t h) {
  SqzScan scan;
  scan.kind = kind;
  if (startScan(scan, w, h) != 0) return ::testing::AssertionFailure() << "start failed";
  std::vector<uint8_t> seen(w * h, 0);
  uint64_t visits = 0;
  do {
    // The bounds test has to come first, since the position indexes seen right after it.
    if (scan.x >= w || scan.y >= h)
      return ::testing::AssertionFailure() << "(" << scan.x << "," << scan.y << ") outside " << w << "x" << h;
    if (seen[scan.y * w + scan.x]++)
      return ::testing::AssertionFailure() << "(" << scan.x << "," << scan.y << ") twice in " << w << "x" << h;
    if (++visits > w * h) return ::testing::AssertionFailure() << "too many steps";
  } while (nextScanPosition(scan));
  // Repeats were refused above, so a full count also proves that no position was missed.
  if (visits != w * h) return ::testing::AssertionFailure() << visits << " of " << w * h << " in " << w << "x" << h;
  return ::testing::AssertionSuccess();
}

TEST(SqzScan, EveryOrderVisitsEveryPositionOnceUpTo40x40) {
  for (uint32_t kind = 0; kind < 4; ++kind)
    for (uint64_t h = 1; h <= 40; ++h)
      for (uint64_t w = 1; w <= 40; ++w) ASSERT_TRUE(visitsEachOnce(kind, w, h)) << "kind " << kind;
}

TEST(SqzScan, EveryOrderCoversTheSubbandsOfTheBaseColourMap) {
  SqzHeader header{kSqzOklab, 1, 1648, 1168, 8, 3, 1};
  for (uint32_t kind = 0; kind < 4; ++kind)
    for (int l = 0; l < 8; ++l)
      for (int band = l == 0 ? 0 : 1; band < 4; ++band) {
        SqzBandGeometry g = sqzBandGeometry(header, l, band);
        ASSERT_TRUE(visitsEachOnce(kind, g.width, g.height)) << "kind " << kind;
      }
}

TEST(SqzScan, EveryOrderCoversLargeAndLopsidedSizes) {
  const std::pair<uint64_t, uint64_t> sizes[] = {
      {32768, 3}, {5, 32768}, {32768, 64}, {2049, 2047}, {1000, 999}, {4096, 17}};
  for (uint32_t kind = 0; kind < 4; ++kind)
    for (auto [w, h] : sizes) ASSERT_TRUE(visitsEachOnce(kind, w, h)) << "kind " << kind;
}

// Each value lands at the position of its step, through a stride wider than the rectangle
// whose extra columns stay untouched.
TEST(SqzScan, StoringInScanOrderPutsEachValueAtItsStep) {
  // 824x584 and 103x73 are the 1648x1168 picture above, halved once and four times.
  const std::pair<uint64_t, uint64_t> sizes[] = {{1, 1}, {1, 9}, {9, 1}, {4, 15}, {5, 16}, {7, 31},
                                                 {16, 16}, {33, 70}, {824, 584}, {103, 73}, {2049, 20}};
  for (uint32_t kind = 0; kind < 4; ++kind)
    for (auto [w, h] : sizes) {
      const Positions steps = walk(kind, w, h);
      const uint64_t stride = w + 3;
      std::vector<uint16_t> values(w * h);
      // Values from 32768 up come out negative in the signed plane: step 5000 carries 35001, which
      // is stored as -30535.
      for (uint64_t i = 0; i < values.size(); ++i) values[i] = uint16_t(i * 7 + 1);
      std::vector<int16_t> plane(stride * h, -1);
      SqzScan scan;
      scan.kind = kind;
      ASSERT_EQ(startScan(scan, w, h), 0);
      storeInScanOrder(scan, values.data(), plane.data(), stride);
      std::vector<int16_t> expected(stride * h, -1);
      for (uint64_t i = 0; i < steps.size(); ++i) expected[steps[i].second * stride + steps[i].first] = int16_t(values[i]);
      ASSERT_EQ(plane, expected) << "kind " << kind << " " << w << "x" << h;
    }
}

TEST(SqzScan, LiteralSequences) {
  struct Case {
    uint32_t kind;
    uint64_t w, h;
    Positions expected;
  };
  // In the 8x2 serpentine case the tiles are 3, 3 and 2 columns wide. Two rows bring the path back
  // to the left edge at (0, 1), so it has to jump to (5, 1) to enter the second tile, which is
  // walked upwards. In the Morton cases the bits of the step alternate between x and y, x taking
  // the lowest: step 13 is binary 1101, giving x = 3 and y = 2.
  const Case cases[] = {
      {kSqzScanRaster, 3, 2, {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}},
      {kSqzScanSerpentineTiles, 8, 2,
       {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {1, 1}, {0, 1}, {5, 1}, {4, 1}, {3, 1}, {3, 0}, {4, 0}, {5, 0},
        {6, 0}, {7, 0}, {7, 1}, {6, 1}}},
      {kSqzScanMorton, 4, 4,
       {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 0}, {3, 0}, {2, 1}, {3, 1}, {0, 2}, {1, 2}, {0, 3}, {1, 3},
        {2, 2}, {3, 2}, {2, 3}, {3, 3}}},
      {kSqzScanMorton, 8, 2,
       {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 0}, {3, 0}, {2, 1}, {3, 1}, {4, 0}, {5, 0}, {4, 1}, {5, 1},
        {6, 0}, {7, 0}, {6, 1}, {7, 1}}},
      {kSqzScanCurve, 4, 1, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
      {kSqzScanCurve, 1, 4, {{0, 0}, {0, 1}, {0, 2}, {0, 3}}},
      {kSqzScanCurve, 2, 2, {{0, 0}, {0, 1}, {1, 1}, {1, 0}}},
  };
  for (const Case& c : cases) EXPECT_EQ(walk(c.kind, c.w, c.h), c.expected) << c.kind << " " << c.w << "x" << c.h;
}

TEST(SqzScan, TileSizesAvoidEvenColumnCountsAndEvenRemainders) {
  struct Case {
    uint64_t w, h, TW, lastW, ncols, TH, lastH, nrows;
  };
  // The tiles must add up to the side: 8 = 3 + 3 + 2, 13 = 5 + 5 + 3 and 37 = 15 + 15 + 7. Each
  // expected column count is odd.
  const Case cases[] = {
      {8, 10, 3, 2, 3, 10, 10, 1},
      {13, 37, 5, 3, 3, 15, 7, 3},
      {4, 34, 4, 4, 1, 17, 17, 2},
  };
  for (const Case& c : cases) {
    SqzScan scan;
    scan.kind = kSqzScanSerpentineTiles;
    ASSERT_EQ(startScan(scan, c.w, c.h), 0);
    EXPECT_EQ(scan.tile.TW, c.TW) << c.w;
    EXPECT_EQ(scan.tile.lastW, c.lastW) << c.w;
    EXPECT_EQ(scan.tile.ncols, c.ncols) << c.w;
    EXPECT_EQ(scan.tile.TH, c.TH) << c.h;
    EXPECT_EQ(scan.tile.lastH, c.lastH) << c.h;
    EXPECT_EQ(scan.tile.nrows, c.nrows) << c.h;
  }
}

TEST(SqzScan, OddTileHeightsGiveAContinuousPath) {
  // 4-neighbour steps everywhere when every tile height is odd and the column count odd.
  for (uint32_t kind : {kSqzScanSerpentineTiles, kSqzScanCurve}) {
    Positions p = walk(kind, 13, 15);
    for (size_t i = 1; i < p.size(); ++i) {
      // The coordinates are unsigned, so the smaller is taken from the larger; a plain 2 - 3 would
      // wrap to a huge number. A sum of exactly 1 rules out diagonal steps as well as standing
      // still.
      uint64_t dx = p[i].first > p[i - 1].first ? p[i].first - p[i - 1].first : p[i - 1].first - p[i].first;
      uint64_t dy = p[i].second > p[i - 1].second ? p[i].second - p[i - 1].second : p[i - 1].second - p[i].second;
      ASSERT_EQ(dx + dy, 1u) << "kind " << kind << " step " << i;
    }
  }
}

TEST(SqzScan, RefusesUnknownKindsAndImpossibleSizes) {
  SqzScan scan;
  // Kinds run from 0 to 3, so 4 is the first unknown one.
  scan.kind = 4;
  EXPECT_EQ(startScan(scan, 4, 4), -2);
  // A valid kind again, so that the size alone causes the refusal. 32768 is accepted in the tests
  // above, and 32769 is the first side beyond it.
  scan.kind = kSqzScanCurve;
  EXPECT_EQ(startScan(scan, 0, 4), -2);
  EXPECT_EQ(startScan(scan, 32769, 4), -2);
}

}  // namespace
}  // namespace tinct::codecs
