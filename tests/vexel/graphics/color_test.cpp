/*
 * Converts colours between 8-bit, 16-bit, float and HSL forms and compares the results with values
 * worked out by hand. The conversions go through float and round to the nearest step, so the tests
 * concentrate on rounding, saturation and hue wrapping, and finally on kinds that must abort.
 */
#include "vexel/graphics/color.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vexel::graphics {
namespace {

TEST(Color, FloatToRGBA8RoundsHalfUp) {
  // 0.5 * 255 is 127.5, which rounds up to 128.
  const RGBA8 c = Color::fromRGBAf({1.0f, 0.5f, 0.0f, 1.0f}).convertTo(ColorKind::rgba8).asRGBA8();
  EXPECT_EQ(c, (RGBA8{255, 128, 0, 255}));
}

TEST(Color, IntegerKindsGoThroughFloat) {
  const Color c16 = Color::fromRGBA8({255, 0, 51, 128}).convertTo(ColorKind::rgba16);
  EXPECT_EQ(c16.kind, ColorKind::rgba16);
  // 51 / 255 is 0.2, and 0.2 * 65535 = 13107. 128 becomes 128 * 257 = 32896.
  EXPECT_EQ(c16.asRGBA16(), (RGBA16{65535, 0, 13107, 32896}));
  const RGBAf f = Color::fromRGBA16({65535, 0, 0, 32768}).toRGBAf().asRGBAf();
  EXPECT_FLOAT_EQ(f.r, 1.0f);
  EXPECT_FLOAT_EQ(f.a, 32768.0f / 65535.0f);
  const Color same = Color::fromRGBA8({1, 2, 3, 4}).convertTo(ColorKind::rgba8);
  EXPECT_EQ(same.asRGBA8(), (RGBA8{1, 2, 3, 4}));
}

// Channels outside 0..1 saturate rather than wrapping through the low bits.
TEST(Color, OutOfRangeAndNaNChannelsSaturate) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Color f = Color::fromRGBAf({1.5f, -0.25f, nan, 1e30f});
  // Without saturation 1.5 would become 383, whose low byte is 127. NaN ends up as 0.
  EXPECT_EQ(f.convertTo(ColorKind::rgba8).asRGBA8(), (RGBA8{255, 0, 0, 255}));
  EXPECT_EQ(f.convertTo(ColorKind::rgba16).asRGBA16(), (RGBA16{65535, 0, 0, 65535}));
}

TEST(Color, HSLFollowsTheCSSFormula) {
  struct Case {
    float h, s, l;
    RGBA8 expected;
  };
  const Case cases[] = {
      {120.0f, 1.0f, 0.5f, {0, 255, 0, 255}},    // pure green
      {0.0f, 1.0f, 0.5f, {255, 0, 0, 255}},
      {-120.0f, 1.0f, 0.5f, {0, 0, 255, 255}},   // negative hues wrap
      {480.0f, 1.0f, 0.5f, {0, 255, 0, 255}},    // and so do hues above 360
      {119.6f, 1.0f, 0.5f, {0, 255, 0, 255}},    // hue rounds to whole degrees
      {200.0f, 0.0f, 0.25f, {64, 64, 64, 255}},  // no saturation: grey
      {60.0f, 1.0f, 1.0f, {255, 255, 255, 255}},
      {30.0f, 0.5f, 0.5f, {191, 128, 64, 255}},
  };
  // In the last case chroma is 0.5 and the offset 0.25, giving 0.75, 0.5 and 0.25, or 191, 128 and
  // 64.
  for (const Case& c : cases) {
    const Color rgb = Color::fromHSLA(c.h, c.s, c.l, 1.0f).convertTo(ColorKind::rgba8);
    EXPECT_EQ(rgb.asRGBA8(), c.expected) << "hue " << c.h << " s " << c.s << " l " << c.l;
  }
  EXPECT_FLOAT_EQ(Color::fromHSLA(0, 0, 0, 0.25f).toRGBAf().asRGBAf().a, 0.25f);
}

TEST(ColorDeath, UnknownKindsAndHSLTargetsAreFatal) {
  const Color c = Color::fromRGBA8({1, 2, 3, 4});
  // Each statement runs in a child process, and the empty pattern accepts any message. HSL serves
  // as a source of colours, not as a target.
  EXPECT_DEATH(c.convertTo(4), "");
  EXPECT_DEATH(c.convertTo(ColorKind::hsla), "");
  Color bad = c;
  bad.kind = 7;
  EXPECT_DEATH(bad.toRGBAf(), "");
}

}  // namespace
}  // namespace vexel::graphics
