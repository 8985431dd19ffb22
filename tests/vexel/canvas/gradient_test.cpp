/*
 * Checks how a gradient turns its colour stops into the lookup table that the gradient blits
 * index. Adding a stop marks the gradient dirty; lookupTable builds the table and clears the mark.
 * The tests pin the table's length, which follows from the steepest change between stops, and then
 * single entries, including the ones at both ends. The last test covers the canvas-side wrapper,
 * which owns a gradient and converts colours to packed form.
 */
#include "vexel/canvas/gradient.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "vexel/canvas/canvas.h"

namespace vexel::canvas {
namespace {

constexpr uint32_t kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu, kRed = 0xFF0000FFu, kGreen = 0xFF00FF00u,
                   kBlue = 0xFFFF0000u;

// The multiplication copies the level into red, green and blue: 20 gives 0xFF141414. The level has
// to be at most 255, or it would carry into the next channel.
uint32_t grey(uint32_t level) { return 0xFF000000u | level * 0x010101u; }

TEST(Gradient, BlackToWhiteSpansOneEntryPerLevelAndNeverReachesWhite) {
  Gradient g;
  g.addColorStop(0, kBlack);
  g.addColorStop(1, kWhite);
  EXPECT_TRUE(g.isDirty());
  GradientTable t = g.lookupTable();
  EXPECT_FALSE(g.isDirty());
  ASSERT_EQ(t.length, 255);
  // Entry j stands for offset j / 255, so the last entry, 254, is one level short of white.
  for (int32_t j = 0; j < t.length; ++j) EXPECT_EQ(t.colors[j], grey(uint32_t(j))) << j;
}

TEST(Gradient, StopsAreSortedStablyBeforeTheTableIsBuilt) {
  Gradient g;
  g.addColorStop(1.0f, kWhite);
  g.addColorStop(0.0f, kBlack);
  g.addColorStop(0.5f, kRed);
  g.addColorStop(0.5f, kGreen);  // same offset, added later: it starts the second half
  GradientTable t = g.lookupTable();
  // Each half changes a channel by 255 over an offset gap of 0.5, which asks for 255 / 0.5 = 510
  // entries. The middle stops then meet at entry 255.
  ASSERT_EQ(t.length, 510);
  EXPECT_EQ(t.colors[0], kBlack);
  EXPECT_EQ(t.colors[255], kGreen);
  EXPECT_EQ(t.colors[254] & 0xFF, 254u);  // the first half runs from black toward red
}

TEST(Gradient, OuterStopsFillTheTableEnds) {
  Gradient g;
  g.addColorStop(0.25f, kRed);
  g.addColorStop(0.75f, kBlue);
  GradientTable t = g.lookupTable();
  ASSERT_EQ(t.length, 510);  // 255 levels over a gap of one half
  // Offset 0.25 falls at entry 127.5 and offset 0.75 at 382.5. Entries before the first stop
  // repeat its colour, and those from 382 on hold the last one.
  for (int32_t j = 0; j < 127; ++j) ASSERT_EQ(t.colors[j], kRed) << j;
  EXPECT_NE(t.colors[128], kRed);
  for (int32_t j = 382; j < 510; ++j) ASSERT_EQ(t.colors[j], kBlue) << j;
}

TEST(Gradient, TableLengthFollowsTheSteepestStep) {
  struct Case {
    float offset0, offset1;
    uint32_t color1;
    int32_t length;
  };
  // The length is the largest channel change divided by the offset gap, kept between 32 and 1024.
  // Black to white over 0.1 would need 2550 entries and gets 1024; a change of 16 over the full
  // range would need 16 and gets 32.
  const Case cases[] = {
      {0.5f, 0.5001f, kWhite, 32},       // below the smallest gap: a hard edge
      {0.0f, 1.0f, 0xFF101010u, 32},     // gentle: the minimum
      {0.0f, 0.1f, kWhite, 1024},        // steep: the maximum
      {-3.0f, 7.0f, kWhite, 255},        // offsets limited to 0 and 1
      {NAN, 1.0f, kWhite, 255},          // NaN counts as 0
  };
  for (const Case& k : cases) {
    Gradient g;
    g.addColorStop(k.offset0, kBlack);
    g.addColorStop(k.offset1, k.color1);
    GradientTable t = g.lookupTable();
    EXPECT_EQ(t.length, k.length) << k.offset0 << " " << k.offset1;
    EXPECT_EQ(g.lookupTableSize(), k.length);
    EXPECT_EQ(t.colors[0], kBlack);
  }
  Gradient hardEdge;
  hardEdge.addColorStop(0.5f, kBlack);
  hardEdge.addColorStop(0.5001f, kWhite);
  GradientTable t = hardEdge.lookupTable();
  // Offset 0.5 of 32 entries is entry 16, so black ends at 15 and white starts right after it,
  // with no blend between them.
  EXPECT_EQ(t.colors[15], kBlack);
  EXPECT_EQ(t.colors[16], kWhite);
}

TEST(Gradient, EmptyAndSingleStopTables) {
  Gradient g;
  GradientTable t = g.lookupTable();
  ASSERT_EQ(t.length, 32);
  // Without stops the table is still usable: 32 entries of transparent black.
  for (int32_t j = 0; j < 32; ++j) EXPECT_EQ(t.colors[j], 0u);
  g.addColorStop(0.3f, 0x80102030u);
  EXPECT_TRUE(g.isDirty());
  t = g.lookupTable();
  ASSERT_EQ(t.length, 32);
  for (int32_t j = 0; j < 32; ++j) EXPECT_EQ(t.colors[j], 0x80102030u);
  EXPECT_EQ(g.numStops(), 1u);
}

TEST(Gradient, OpaqueUntilATranslucentStopAndAgainAfterReset) {
  Gradient g;
  EXPECT_TRUE(g.isOpaque());
  g.addColorStop(0, kRed);
  EXPECT_TRUE(g.isOpaque());
  g.addColorStop(1, 0x800000FFu);
  EXPECT_FALSE(g.isOpaque());
  // One translucent stop is enough: an opaque stop added later doesn't make the gradient opaque
  // again, only reset does.
  g.addColorStop(0.5f, kRed);
  EXPECT_FALSE(g.isOpaque());
  // Building the table clears the dirty mark, so the check after reset shows that reset sets it
  // again.
  g.lookupTable();
  g.reset();
  EXPECT_TRUE(g.isOpaque());
  EXPECT_TRUE(g.isDirty());
  EXPECT_EQ(g.numStops(), 0u);
}

TEST(CanvasGradient, ConvertsColoursAndOwnsItsGradient) {
  auto* owner = new CanvasGradient;  // freed with its gradient: the leak checker watches
  EXPECT_EQ(owner->kind, 0);
  EXPECT_TRUE(std::isnan(owner->parameters[6]));
  owner->addColorStop(0, graphics::Color::fromRGBA8({1, 2, 3, 4}));
  EXPECT_EQ(owner->gradient->lookupTable().colors[0], 0x04030201u);
  // Removes the first stop, so the next table holds only the colour that was given as floats.
  owner->gradient->reset();
  owner->addColorStop(0, graphics::Color::fromRGBAf({1, 0, 0, 1}));
  EXPECT_EQ(owner->gradient->lookupTable().colors[0], kRed);
  delete owner;
}

}  // namespace
}  // namespace vexel::canvas
