/*
 * Draws rectangles, ring sectors and soft discs on small canvases and checks single pixels, in
 * 8-bit RGBA and in 16-bit depth. Each shape turns geometry into a coverage from 0 to 1, then into
 * an integer weight, and blends with that weight. The tests follow the same order: first the blend
 * and the coverage rounding, then the shapes, whose expected pixels are built from those two. Slow
 * reference versions kept here stand beside the fast blend and the fast sector.
 */
#include "vexel/graphics/draw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace vexel::graphics {
namespace {

// The channels all differ, so swapped channels or a skipped alpha would show.
constexpr RGBA8 kBackground{10, 20, 30, 40};
constexpr RGBA8 kColour{250, 200, 100, 255};

// A small RGBA8 or L16 canvas filled with one value.
template <typename P>
struct Canvas {
  int32_t width, height;
  std::vector<P> pixels;
  Canvas(int32_t w, int32_t h, P fill) : width(w), height(h), pixels(size_t(w * h), fill) {}
  // The third value is the length of a row in bytes. The view only borrows the pixels, so the
  // canvas has to outlive it.
  ImageRef<P> view() { return {width, height, int64_t(width) * int64_t(sizeof(P)), pixels.data()}; }
  P& at(int32_t x, int32_t y) { return pixels[size_t(y * width + x)]; }
};

// The reference blend: one division by 255 that drops the remainder. Red at weight 128 is (250 *
// 128 + 10 * 127) / 255 = 33270 / 255, which gives 130.
RGBA8 straightBlend(RGBA8 d, RGBA8 c, uint32_t f) {
  auto mix = [f](uint32_t cv, uint32_t dv) { return uint8_t((cv * f + dv * (255 - f)) / 255); };
  return {mix(c.r, d.r), mix(c.g, d.g), mix(c.b, d.b), mix(c.a, d.a)};
}

TEST(BlendCoverage, MatchesTheExactQuotient) {
  // Every weight is tried. The steps of 5 and 3 both divide 255, so the two ends of the channel
  // range are included.
  for (uint32_t f = 0; f <= 255; ++f)
    for (uint32_t c = 0; c <= 255; c += 5)
      for (uint32_t d = 0; d <= 255; d += 3) {
        const RGBA8 cc{uint8_t(c), uint8_t(255 - c), 0, 255}, dd{uint8_t(d), 255, uint8_t(255 - d), 0};
        ASSERT_EQ(blendCoverage(dd, cc, f), straightBlend(dd, cc, f)) << f << " " << c << " " << d;
      }
  EXPECT_EQ(blendCoverage(kBackground, kColour, 255), kColour);
  EXPECT_EQ(blendCoverage(kBackground, kColour, 0), kBackground);
  EXPECT_EQ(blendCoverage(L16(1234), L16(65535), 65535), 65535);
  EXPECT_EQ(blendCoverage(L16(1234), L16(65535), 0), 1234);
  EXPECT_EQ(blendCoverage(L16(0), L16(65535), 32768), 32768);
}

// Coverage at or beyond 1, negative or NaN saturates instead of keeping the low bits.
TEST(Coverage, SaturatesOutsideZeroToOne) {
  struct Case {
    float coverage;
    uint32_t byte, word;
  };
  const Case cases[] = {
      {0.0f, 0, 0},        {0.5f, 128, 32768},   {1.0f, 255, 65535},
      {1.5f, 255, 65535},  {4.0f, 255, 65535},   {-0.5f, 0, 0},
      {-3.0f, 0, 0},       {1e30f, 255, 65535},  {std::numeric_limits<float>::quiet_NaN(), 0, 0},
  };
  // 0.5 gives 127.5 and rounds up to 128. 4.0 would give 1020, whose low byte 252 would look
  // almost right, so saturation has to come before the narrowing.
  for (const Case& c : cases) {
    EXPECT_EQ(coverageByte(c.coverage), c.byte) << c.coverage;
    EXPECT_EQ(coverageWord(c.coverage), c.word) << c.coverage;
  }
  Canvas<RGBA8> canvas(2, 2, kBackground);
  fillRectAlpha(canvas.view(), 0, 0, 2, 2, kColour, 1.5f);
  EXPECT_EQ(canvas.at(1, 1), kColour);
}

TEST(FillRectFloat, WholeEdgesSetExactlyTheCoveredPixels) {
  Canvas<RGBA8> canvas(8, 8, kBackground);
  fillRectFloat(canvas.view(), 2, 2, 5, 5, kColour, 0.0f);
  for (const RGBA8& p : canvas.pixels) ASSERT_EQ(p, kBackground);
  fillRectFloat(canvas.view(), 5, 5, 2, 2, kColour, 1.0f);  // corners in either order
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) {
      // Edges at 2 and 5 cover pixels 2, 3 and 4: pixel x spans x to x + 1, and the far edge is
      // exclusive.
      const bool inside = x >= 2 && x <= 4 && y >= 2 && y <= 4;
      EXPECT_EQ(canvas.at(x, y), inside ? kColour : kBackground) << x << "," << y;
    }
}

TEST(FillRectFloat, HalfPixelEdgesBlendWithByte128) {
  Canvas<RGBA8> canvas(8, 8, kBackground);
  // The span from 2.5 to 4.5 covers half of pixel 2, all of pixel 3 and half of pixel 4.
  // Vertically it fills row 2 exactly, so row 3 stays untouched.
  fillRectFloat(canvas.view(), 2.5f, 2, 4.5f, 3, kColour, 1.0f);
  const RGBA8 half = straightBlend(kBackground, kColour, 128);
  EXPECT_EQ(canvas.at(2, 2), half);
  EXPECT_EQ(canvas.at(3, 2), kColour);
  EXPECT_EQ(canvas.at(4, 2), half);
  for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(canvas.at(x, 3), kBackground);

  Canvas<L16> depth(8, 8, 0);
  fillRectFloatL16(depth.view(), 2.5f, 2, 4.5f, 3, 65535, 1.0f);
  EXPECT_EQ(depth.at(2, 2), 32768);
  EXPECT_EQ(depth.at(3, 2), 65535);
  EXPECT_EQ(depth.at(4, 2), 32768);
  EXPECT_EQ(depth.at(3, 3), 0);
}

TEST(FillRectFloat, ThinColumnBlendsItsEdgesOneAfterTheOther) {
  Canvas<RGBA8> canvas(6, 6, kBackground);
  // Each edge is weighted as if the other were not there: 0.75 from the left and 0.75 from the
  // right, each becoming 191. Red goes from 10 to 189 and then to 234, more than a single blend at
  // the true width of 0.5 would give.
  fillRectFloat(canvas.view(), 2.25f, 1, 2.75f, 3, kColour, 1.0f);
  // Top-left and top-right corners land on one pixel; the interior call covers row 2 again.
  const RGBA8 corner = straightBlend(straightBlend(kBackground, kColour, 191), kColour, 191);
  EXPECT_EQ(canvas.at(2, 1), corner);
  EXPECT_EQ(canvas.at(2, 2), kColour);
  EXPECT_EQ(canvas.at(1, 2), kBackground);
  EXPECT_EQ(canvas.at(3, 2), kBackground);
  EXPECT_EQ(canvas.at(2, 3), kBackground);
}

TEST(FillRectFloat, ClipsToTheImage) {
  Canvas<RGBA8> canvas(4, 4, kBackground);
  fillRectFloat(canvas.view(), -3.5f, -3.5f, 1.5f, 1.5f, kColour, 1.0f);
  EXPECT_EQ(canvas.at(0, 0), kColour);
  EXPECT_EQ(canvas.at(1, 0), straightBlend(kBackground, kColour, 128));
  // The corner is half covered in both directions: 0.25 * 255 + 0.5 is 64.25, so the weight is 64.
  EXPECT_EQ(canvas.at(1, 1), straightBlend(kBackground, kColour, 64));
  EXPECT_EQ(canvas.at(2, 0), kBackground);
  EXPECT_EQ(canvas.at(0, 2), kBackground);
}

// Far and NaN coordinates are clamped or refused before any conversion to an integer
// (the sanitizer build traps on an out-of-range conversion).
TEST(FillRectFloat, HugeAndNaNCoordinatesAreSafe) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  Canvas<RGBA8> canvas(4, 4, kBackground);
  fillRectFloat(canvas.view(), nan, 0, 3, 3, kColour, 1.0f);
  fillRectFloat(canvas.view(), 0, 0, 3, 3, kColour, nan);
  // An infinite edge refuses the whole rectangle, whereas the huge but finite edges below are
  // clamped and fill the canvas.
  fillRectFloat(canvas.view(), 0, 0, inf, 3, kColour, 1.0f);
  for (const RGBA8& p : canvas.pixels) ASSERT_EQ(p, kBackground);
  fillRectFloat(canvas.view(), -1e30f, -1e30f, 1e30f, 1e30f, kColour, 1.0f);
  for (const RGBA8& p : canvas.pixels) ASSERT_EQ(p, kColour);
  Canvas<L16> depth(4, 4, 7);
  // Both edges lie beyond the int32 range and to the right of the image, so nothing may be drawn.
  fillRectFloatL16(depth.view(), 3e9f, 0, 4e9f, 2, 100, 1.0f);
  fillSector(canvas.view(), 1e30f, 2, 0, 3, 0, 1, kBackground);
  fillSoftDiscL16(depth.view(), -1e30f, nan, 0, 3, 100, 1.0f);
  for (const L16& p : depth.pixels) ASSERT_EQ(p, 7);
  for (const RGBA8& p : canvas.pixels) ASSERT_EQ(p, kColour);
}

TEST(FillRectAlpha, OrdersClipsAndBlendsOnce) {
  Canvas<L16> depth(5, 5, 1000);
  // Sorted, the corners are x from -2 to 4 and y from 1 to 7; clipped to the canvas that leaves
  // columns 0 to 3 and rows 1 to 4. A pixel blended twice would miss the expected value.
  fillRectAlphaL16(depth.view(), 4, 7, -2, 1, 3000, 0.5f);
  const L16 blended = blendCoverage(L16(1000), L16(3000), coverageWord(0.5f));
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(depth.at(x, y), x < 4 && y >= 1 ? blended : 1000) << x << "," << y;
  fillRectAlphaL16(depth.view(), 0, 0, 0, 5, 9, 1.0f);  // empty
  fillRectAlphaL16(depth.view(), 0, 0, 5, 5, 9, 0.0f);  // alpha 0
  EXPECT_EQ(depth.at(0, 0), 1000);
  fillRectAlphaL16(depth.view(), 0, 0, 1, 1, 9, 1.0f);
  EXPECT_EQ(depth.at(0, 0), 9);
}

TEST(FillSector, CoversTheLowerHalfFromZeroToPi) {
  Canvas<RGBA8> canvas(21, 21, kBackground);
  // Equal angles mean an empty sector, not a full turn.
  fillSector(canvas.view(), 10, 10, 4, 8, 1.0f, 1.0f, kColour);
  for (const RGBA8& p : canvas.pixels) ASSERT_EQ(p, kBackground);

  // Rows grow downwards, so angles from 0 to pi sweep the half below the centre. Row 10 lies on
  // the edge itself and is left out of the check.
  fillSector(canvas.view(), 10, 10, 4, 8, 0.0f, 3.14159265f, kColour);
  for (int32_t y = 0; y < 21; ++y)
    for (int32_t x = 0; x < 21; ++x)
      if (y < 10) {
        EXPECT_EQ(canvas.at(x, y), kBackground) << x << "," << y;
      }
  EXPECT_EQ(canvas.at(10, 16), kColour);  // straight down, in the ring's middle
  EXPECT_EQ(canvas.at(10, 12), kBackground);  // inside the inner radius
  EXPECT_EQ(canvas.at(10, 18), kBackground);  // exactly at the outer radius
  EXPECT_EQ(canvas.at(10, 4), kBackground);   // upper half
  // Radial fringe: distance 4.5 is half a pixel beyond the inner radius.
  Canvas<RGBA8> fringe(21, 21, kBackground);
  // The centre moves down by half a pixel, which puts row 15 at distance 4.5 and gives it coverage
  // 0.5, or weight 128.
  fillSector(fringe.view(), 10, 10.5f, 4, 8, 0.0f, 3.14159265f, kColour);
  EXPECT_EQ(fringe.at(10, 15), straightBlend(kBackground, kColour, 128));
}

TEST(FillSector, WrapsAnglesAcrossMinusPi) {
  Canvas<RGBA8> canvas(21, 21, kBackground);
  // From 3/4 pi to -3/4 pi: the wedge around the -x axis.
  fillSector(canvas.view(), 10, 10, 2, 8, 2.3561945f, -2.3561945f, kColour);
  // The end angle is below the start, so it counts as one turn further on: 2.356 to 3.927. Pixel
  // (5, 10) lies at pi, inside that span.
  EXPECT_EQ(canvas.at(5, 10), kColour);
  EXPECT_EQ(canvas.at(15, 10), kBackground);
  EXPECT_EQ(canvas.at(10, 15), kBackground);
}

// The sector with the angle of every ring pixel taken and tested against the edges: the
// plain form that fillSector must match byte for byte.
void sectorByAngles(Canvas<RGBA8>& c, float cx, float cy, float rInner, float rOuter, float a0, float a1,
                    RGBA8 colour) {
  constexpr double kTwoPi = 6.283185307179586, kPi = 3.141592653589793;
  if (a0 == a1) return;
  if (a1 < a0) a1 = float(double(a1) + kTwoPi);
  // atan2 yields angles from -pi to pi, and the loop below tries each angle as it is and one turn
  // higher. A start below -pi is moved up to fit: -9 to -4 becomes about -2.72 to 2.28.
  if (a1 < -kPi || a0 < -kPi) {
    a0 = float(double(a0) + kTwoPi);
    a1 = float(double(a1) + kTwoPi);
  }
  for (int32_t y = 0; y < c.height; ++y)
    for (int32_t x = 0; x < c.width; ++x) {
      const float dx = float(x) - cx, dy = float(y) - cy;
      const float d = std::sqrt(dx * dx + dy * dy);
      if (d < rInner || d >= rOuter) continue;
      float coverage = d < rInner + 1.0f ? d - rInner : 1.0f;
      // On a ring thinner than two pixels both fringes can apply, and the outer one replaces the
      // inner. With radii 19.5 and 20.5, distance 20 gets 0.5 from the outer edge.
      if (d + 1.0f > rOuter) coverage = rOuter - d;
      float theta = std::atan2(dy, dx);
      if (theta < a0 || theta > a1) {
        theta = float(double(theta) + kTwoPi);
        if (theta < a0 || theta > a1) continue;
      }
      // The angle that one pixel spans at this distance: 0.1 radians at distance 10. Straight
      // edges thus fade over about one pixel at any radius. At distance 0 this is infinite, but
      // the coverage is already 0 there.
      const float w = 1.0f / d;
      if (theta < a0 + w) coverage *= (theta - a0) / w;
      else if (theta + w > a1) coverage *= (a1 - theta) / w;
      c.at(x, y) = blendCoverage(c.at(x, y), colour, coverageByte(coverage));
    }
}

TEST(FillSector, MatchesTheAngleOfEveryPixel) {
  struct Case {
    float cx, cy, rInner, rOuter, a0, a1;
  };
  constexpr float kPi = 3.14159265f;
  // A knob's trail, edges on the axes and at +-pi, whole and nearly whole turns, spans past
  // a turn, starts below -pi, an empty and a one-pixel inner radius, a ring off the canvas.
  std::vector<Case> cases = {
      {24, 24, 14, 20, -3.926991f, 0.785398f}, {24, 24, 14, 20, -1.2f, 0.3f}, {24.5f, 23.25f, 10, 22, 0, kPi},
      {24, 24, 8, 20, -kPi, kPi},              {24, 24, 8, 20, kPi, -kPi},    {24, 24, 8, 20, -kPi / 2, kPi / 2},
      {24, 24, 8, 20, 0.1f, 0.1f + 2 * kPi - 1e-4f}, {24, 24, 8, 20, -7, 7},  {24, 24, 8, 20, -9, -4},
      {24, 24, 0, 20, 0.5f, 2.5f},             {24, 24, 1, 20, 3, -3},        {24, 24, 0.3f, 5, -0.2f, 0.2f},
      {60, 10, 5, 30, 1, 2},                   {24, 24, 19.5f, 20.5f, 2.9f, 3.3f},
  };
  uint32_t seed = 99;
  // A small generator with a fixed seed, so each run tests the same shapes. The top 24 bits
  // divided by 2^24 give a fraction from 0 up to but not including 1, which a float holds exactly.
  auto next = [&seed](float lo, float hi) {
    seed = seed * 1103515245u + 12345u;
    return lo + (hi - lo) * float(seed >> 8) / 16777216.0f;
  };
  for (int32_t i = 0; i < 1500; ++i) {
    // Drawn first because the outer radius builds on it: the ring is at least half a pixel wide.
    // The calls inside the braces run from left to right, which keeps the sequence reproducible.
    const float inner = next(0, 18);
    cases.push_back({next(10, 38), next(10, 38), inner, inner + next(0.5f, 12), next(-10, 10), next(-10, 10)});
  }
  for (const Case& k : cases) {
    Canvas<RGBA8> fast(48, 48, kBackground), plain(48, 48, kBackground);
    fillSector(fast.view(), k.cx, k.cy, k.rInner, k.rOuter, k.a0, k.a1, kColour);
    sectorByAngles(plain, k.cx, k.cy, k.rInner, k.rOuter, k.a0, k.a1, kColour);
    // Compared as a plain condition, so a failure prints the shape's numbers instead of 2304
    // pixels.
    ASSERT_TRUE(fast.pixels == plain.pixels)
        << k.cx << " " << k.cy << " " << k.rInner << " " << k.rOuter << " " << k.a0 << " " << k.a1;
  }
}

TEST(FillSoftDiscL16, FadesWithExponentOnePointTwo) {
  Canvas<L16> depth(21, 21, 0);
  fillSoftDiscL16(depth.view(), 10, 10, 2, 6, 65535, 1.0f);
  EXPECT_EQ(depth.at(10, 10), 65535);  // inside rInner: the plain alpha blend
  EXPECT_EQ(depth.at(11, 11), 65535);
  // d^2 = 16: t = 12 / 32, word = trunc((1 - t^1.2) * 65535 + 0.5).
  EXPECT_EQ(depth.at(14, 10), 45337);
  EXPECT_EQ(depth.at(16, 10), 0);  // at rOuter: untouched
  EXPECT_EQ(depth.at(10, 3), 0);

  Canvas<L16> half(21, 21, 1000);
  fillSoftDiscL16(half.view(), 10, 10, 2, 6, 65535, 0.5f);
  EXPECT_EQ(half.at(10, 10), blendCoverage(L16(1000), L16(65535), 32768));
  // The alpha scales the fade before rounding: 0.6918 * 0.5 * 65535 + 0.5 truncates to 22668.
  EXPECT_EQ(half.at(14, 10), blendCoverage(L16(1000), L16(65535), 22668));
  EXPECT_EQ(half.at(16, 10), 1000);
}

}  // namespace
}  // namespace vexel::graphics
