/*
 * Checks the image pyramid: how many levels a size gives, how a changed area maps to the next
 * level, the box, cubic and alpha-weighted reductions, and cubic sampling. The reductions are
 * compared with slow per-pixel references or with hand-computed values. Whole pyramids are then
 * compared level by level, to show that rebuilding follows the expected filters and that updating
 * a small area gives the same result as rebuilding everything.
 */
#include "vexel/graphics/mipmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vexel::graphics {
namespace {

TEST(Mipmap, SizeCountsLevelsWhoseSidesAreAtLeastOne) {
  // Levels halve, rounding down, until the limit is reached or a side would become 0. 5 x 3 gives
  // 5 x 3 and 2 x 1, and stops as the next would be 1 x 0. 1024 x 768 allows ten levels, since 768
  // >> 9 is 1, although the limit is 12. A negative limit or an empty size gives none.
  struct Case {
    int32_t maxLevel, width, height, levels;
  } cases[] = {
      {5, 5, 3, 2},    {5, 824, 584, 6}, {4, 824, 584, 5}, {0, 824, 584, 1}, {12, 1024, 768, 10},
      {-1, 64, 64, 0}, {3, 0, 10, 0},    {3, 10, -4, 0},   {7, 1, 1, 1},
  };
  for (const Case& c : cases) {
    Mipmap<RGBA8> pyramid;
    pyramid.size(c.maxLevel, c.width, c.height);
    ASSERT_EQ(pyramid.levelCount(), c.levels) << c.maxLevel << " " << c.width << "x" << c.height;
    for (int32_t i = 0; i < c.levels; ++i) {
      EXPECT_EQ(pyramid.level(i).width, c.width >> i);
      EXPECT_EQ(pyramid.level(i).height, c.height >> i);
    }
  }
}

TEST(Mipmap, ResizingKeepsTheLevelObjects) {
  Mipmap<L16> pyramid;
  pyramid.size(4, 64, 64);
  OwnedImage<L16>* first = &pyramid.level(1);
  // The smaller side, 40, still allows the five levels already there, which a resize needs.
  // Pointers to a level stay valid through it, but the pixels they lead to are laid out anew.
  pyramid.size(4, 128, 40);
  EXPECT_EQ(&pyramid.level(1), first);
  EXPECT_EQ(pyramid.level(4).width, 8);
  EXPECT_EQ(pyramid.level(4).height, 2);
}

TEST(MipmapDeath, LosingLevelsOrAnUnknownFilterIsFatal) {
  Mipmap<RGBA8> pyramid;
  pyramid.size(4, 16, 16);
  // 16 x 16 has five levels and 8 x 8 only four, so this resize would have to drop one.
  EXPECT_DEATH(pyramid.size(4, 8, 8), "");
  EXPECT_DEATH(pyramid.rebuildLevels(3), "");
  EXPECT_DEATH(pyramid.updateNextLevel(-1, {0, 0, 4, 4}, 1), "");
  Mipmap<L16> depth;
  depth.size(2, 8, 8);
  // Weighting by alpha needs an alpha channel, which a depth sample does not have.
  EXPECT_DEATH(depth.generateNextLevel(1, MipmapFilter::boxAlphaPremul, {0, 0, 4, 4}), "");
}

// A box pixel x reads source columns 2x and 2x + 1, so the start is halved downwards and the end
// upwards: 3 to 7 becomes 1 to 4. The cubic reads 2x - 1 to 2x + 2, so a change in columns 0 to 3
// also reaches pixel 2, and the end is 3 instead of 2. For an empty area the halving rounds
// towards zero, as -7 giving -3 shows.
TEST(Mipmap, AreaPropagation) {
  Mipmap<L16> pyramid;
  pyramid.size(3, 16, 16);  // levels 16, 8, 4, 2
  struct Case {
    int32_t filter;
    IntRect area;
    int32_t level;
    IntRect expected;
  } cases[] = {
      {MipmapFilter::cubic, {0, 0, 4, 4}, 1, {0, 0, 3, 3}},
      {MipmapFilter::box, {0, 0, 4, 4}, 1, {0, 0, 2, 2}},
      {MipmapFilter::boxAlphaPremul, {3, 5, 7, 6}, 1, {1, 2, 4, 3}},
      {MipmapFilter::cubic, {13, 14, 16, 16}, 1, {6, 6, 8, 8}},  // clamped to the level
      {MipmapFilter::cubic, {-9, -9, 2, 2}, 2, {0, 0, 2, 2}},
      {MipmapFilter::box, {4, 4, 4, 9}, 1, {2, 2, 2, 5}},       // empty in x: left as is
      {MipmapFilter::box, {-7, 0, -7, 4}, 1, {-3, 0, -3, 2}},   // empty in x: not clamped
      {MipmapFilter::cubic, {-20, 0, -6, 4}, 1, {0, 0, 0, 3}},  // clamped to nothing
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pyramid.propagateArea(c.filter, c.area, c.level), c.expected) << c.area.x0 << "," << c.area.y0;
  }
}

TEST(Mipmap, BoxAndCubicReductions) {
  OwnedImage<RGBA8> source, target;
  source.setSize(2, 2);
  target.setSize(1, 1);
  source.at(0, 0) = {1, 1, 1, 1};
  source.at(1, 0) = {2, 2, 2, 2};
  source.at(0, 1) = {3, 3, 3, 3};
  source.at(1, 1) = {4, 4, 4, 4};
  Mipmap<RGBA8>::reduceBox(source.view(), target.view(), {0, 0, 1, 1});
  // The sum is 10 and the mean 2.5, which rounds up: (10 + 2) >> 2 = 3.
  EXPECT_EQ(target.at(0, 0), (RGBA8{3, 3, 3, 3}));

  // One bright sample at (1, 1) of a 4 x 4 image: the clamped 1-3-3-1 taps weigh it
  // 9, 3, 3 and 1 in the four target pixels.
  OwnedImage<L16> depth, half;
  depth.setSize(4, 4);
  half.setSize(2, 2);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x) depth.at(x, y) = 0;
  depth.at(1, 1) = 64;
  // Target pixel 0 reads columns -1 to 2 and gives column 1 the weight 3; target pixel 1 reads 1
  // to 4 and gives it 1. The products in x and y are 9, 3, 3 and 1. All sixteen weights add up to
  // 64, hence the shift by 6 with 32 added for rounding.
  Mipmap<L16>::reduceCubic(depth.view(), half.view(), {0, 0, 2, 2});
  EXPECT_EQ(half.at(0, 0), (64 * 9 + 32) >> 6);
  EXPECT_EQ(half.at(1, 0), (64 * 3 + 32) >> 6);
  EXPECT_EQ(half.at(0, 1), (64 * 3 + 32) >> 6);
  EXPECT_EQ(half.at(1, 1), (64 * 1 + 32) >> 6);
}

// Wide rows, whose pixels are reduced several at a time: every channel is the rounded mean
// of its four source samples, inside an area that starts and ends off a group of four,
// and the pixels outside it stay as they were.
TEST(Mipmap, BoxReductionOfWideRowsRoundsEachChannelsMean) {
  OwnedImage<RGBA8> source, target;
  source.setSize(46, 6);
  target.setSize(23, 3);
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 46; ++x) {
      const auto v = [&](int32_t k) { return uint8_t((x * 37 + y * 101 + k * 59 + x * y * k) % 256); };
      source.at(x, y) = {v(0), v(1), v(2), v(3)};
    }
  // The value 7 marks pixels that were not written; columns 0 and 22 must still hold it
  // afterwards.
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 23; ++x) target.at(x, y) = {7, 7, 7, 7};
  // 21 columns starting at 1: the start is not a multiple of four and the count leaves a remainder
  // of one.
  const IntRect area{1, 0, 22, 3};
  Mipmap<RGBA8>::reduceBox(source.view(), target.view(), area);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 23; ++x) {
      RGBA8 expected{7, 7, 7, 7};
      if (x >= area.x0 && x < area.x1) {
        const RGBA8 a = source.at(2 * x, 2 * y), b = source.at(2 * x + 1, 2 * y);
        const RGBA8 c = source.at(2 * x, 2 * y + 1), d = source.at(2 * x + 1, 2 * y + 1);
        const auto mean = [](int32_t p, int32_t q, int32_t r, int32_t s) { return uint8_t((p + q + r + s + 2) >> 2); };
        expected = {mean(a.r, b.r, c.r, d.r), mean(a.g, b.g, c.g, d.g), mean(a.b, b.b, c.b, d.b),
                    mean(a.a, b.a, c.a, d.a)};
      }
      EXPECT_EQ(target.at(x, y), expected) << x << ", " << y;
    }
}

TEST(Mipmap, AlphaWeightedBoxHoldsSquaredColourTimesAlpha) {
  // The colour is squared, weighted by alpha and stored that way, without taking the root again.
  // For opaque 128 this is 128 * 128 / 255, about 64. Pixels with alpha 0 add nothing, whatever
  // colour they hold: two opaque white ones among four give 127.5, rounded to 128, in colour and
  // alpha alike.
  struct Case {
    RGBA8 in[4];
    RGBA8 expected;
  } cases[] = {
      {{{128, 128, 128, 255}, {128, 128, 128, 255}, {128, 128, 128, 255}, {128, 128, 128, 255}},
       {64, 64, 64, 255}},
      {{{200, 10, 99, 0}, {255, 255, 255, 0}, {3, 70, 1, 0}, {0, 0, 250, 0}}, {0, 0, 0, 0}},
      {{{255, 255, 255, 255}, {255, 255, 255, 255}, {90, 40, 20, 0}, {1, 2, 3, 0}}, {128, 128, 128, 128}},
      {{{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}}, {128, 128, 128, 255}},
  };
  for (const Case& c : cases) {
    OwnedImage<RGBA8> source, target;
    source.setSize(2, 2);
    target.setSize(1, 1);
    source.at(0, 0) = c.in[0];
    source.at(1, 0) = c.in[1];
    source.at(0, 1) = c.in[2];
    source.at(1, 1) = c.in[3];
    Mipmap<RGBA8>::reduceBoxAlphaPremul(source.view(), target.view(), {0, 0, 1, 1});
    EXPECT_EQ(target.at(0, 0), c.expected);
  }
}

// Deterministic, uneven content so that every tap matters.
void fillPattern(OwnedImage<RGBA8>& image, uint32_t seed) {
  for (int32_t y = 0; y < image.height; ++y) {
    for (int32_t x = 0; x < image.width; ++x) {
      // The multiplication wraps at 32 bits, which is well defined for unsigned values. Bytes come
      // from the upper bits because the low bits of such a generator repeat quickly. The seed is
      // passed by value, so the same size and seed give the same picture, as the pyramid tests
      // need.
      seed = seed * 1664525u + 1013904223u;
      image.at(x, y) = {uint8_t(seed >> 24), uint8_t(seed >> 16), uint8_t(seed >> 8), uint8_t(x * 7 + y)};
    }
  }
}

bool sameLevels(const Mipmap<RGBA8>& a, const Mipmap<RGBA8>& b) {
  // Only the first pyramid's levels and sizes guide the loop, so both must have been given the
  // same size.
  for (int32_t n = 0; n < a.levelCount(); ++n) {
    for (int32_t y = 0; y < a.level(n).height; ++y)
      for (int32_t x = 0; x < a.level(n).width; ++x)
        if (!(a.level(n).at(x, y) == b.level(n).at(x, y))) return false;
  }
  return true;
}

// Plain per-pixel forms of the two reductions that are computed in a faster order.
RGBA8 cubicReference(const OwnedImage<RGBA8>& s, int32_t x, int32_t y) {
  const uint32_t w[4] = {1, 3, 3, 1};
  uint32_t sum[4] = {0, 0, 0, 0};
  for (int32_t j = 0; j < 4; ++j) {
    for (int32_t i = 0; i < 4; ++i) {
      // The four taps cover 2x - 1 to 2x + 2, and those outside repeat the edge sample. In a
      // source 2 wide, pixel 0 reads columns 0, 0, 1 and 1.
      const int32_t sx = std::min(std::max(2 * x - 1 + i, 0), s.width - 1);
      const int32_t sy = std::min(std::max(2 * y - 1 + j, 0), s.height - 1);
      const RGBA8 p = s.at(sx, sy);
      const uint8_t c[4] = {p.r, p.g, p.b, p.a};
      for (int32_t ch = 0; ch < 4; ++ch) sum[ch] += w[i] * w[j] * c[ch];
    }
  }
  // The weights total 8 * 8 = 64, so a sum is at most 16320, and adding 32 before the shift rounds
  // to nearest.
  return {uint8_t((sum[0] + 32) >> 6), uint8_t((sum[1] + 32) >> 6), uint8_t((sum[2] + 32) >> 6),
          uint8_t((sum[3] + 32) >> 6)};
}

RGBA8 premulReference(const OwnedImage<RGBA8>& s, int32_t x, int32_t y) {
  const RGBA8 p[4] = {s.at(2 * x, 2 * y), s.at(2 * x + 1, 2 * y), s.at(2 * x, 2 * y + 1),
                      s.at(2 * x + 1, 2 * y + 1)};
  float c[3] = {0, 0, 0}, alpha = 0;
  for (const RGBA8& q : p) {
    // The result is compared byte for byte, and float rounding depends on the form and order of
    // these operations. Rearranging them can tip a value that lies on a rounding edge.
    const float a = float(q.a) * (1.0f / 255.0f);
    const float v[3] = {float(q.r) / 255.0f, float(q.g) / 255.0f, float(q.b) / 255.0f};
    for (int32_t ch = 0; ch < 3; ++ch) c[ch] += v[ch] * v[ch] * a;
    alpha += a;
  }
  // The callers add 0.5 first, so cutting off the fraction rounds to the nearest whole number.
  auto byte = [](float v) { return uint8_t(std::clamp(int32_t(std::trunc(v)), 0, 255)); };
  return {byte(255.0f * 0.25f * c[0] + 0.5f), byte(255.0f * 0.25f * c[1] + 0.5f),
          byte(255.0f * 0.25f * c[2] + 0.5f), byte(255.0f * 0.25f * alpha + 0.5f)};
}

TEST(Mipmap, ReductionsMatchTheirPlainFormOnOddSizesAndPartialAreas) {
  // 7 x 5 reduces to 3 x 2. The box leaves out the odd last column, but the cubic still reads it,
  // since pixel 2 covers columns 3 to 6. The case 301 wide starts its area away from the origin,
  // and 2 x 2 makes the cubic clamp on all sides.
  struct Case {
    int32_t width, height;
    IntRect area;
  } cases[] = {
      {600, 9, {0, 0, 300, 4}}, {7, 5, {0, 0, 3, 2}}, {301, 40, {1, 3, 150, 20}}, {2, 2, {0, 0, 1, 1}}};
  uint32_t seed = 5;
  for (const Case& c : cases) {
    OwnedImage<RGBA8> source, cubic, premul;
    source.setSize(c.width, c.height);
    cubic.setSize(c.width / 2, c.height / 2);
    premul.setSize(c.width / 2, c.height / 2);
    // Each case gets its own seed and so its own content.
    fillPattern(source, seed++);
    Mipmap<RGBA8>::reduceCubic(source.view(), cubic.view(), c.area);
    Mipmap<RGBA8>::reduceBoxAlphaPremul(source.view(), premul.view(), c.area);
    for (int32_t y = c.area.y0; y < c.area.y1; ++y) {
      for (int32_t x = c.area.x0; x < c.area.x1; ++x) {
        ASSERT_EQ(cubic.at(x, y), cubicReference(source, x, y)) << c.width << " " << x << "," << y;
        ASSERT_EQ(premul.at(x, y), premulReference(source, x, y)) << c.width << " " << x << "," << y;
      }
    }
  }
}

TEST(Mipmap, RebuildBoxesTwoLevelsThenSmoothsWithTheCubic) {
  Mipmap<RGBA8> pyramid, expected;
  pyramid.size(5, 37, 29);
  expected.size(5, 37, 29);
  fillPattern(pyramid.level(0), 7);
  fillPattern(expected.level(0), 7);
  pyramid.rebuildLevels(MipmapFilter::box);
  for (int32_t n = 1; n < expected.levelCount(); ++n) {
    const IntRect whole{0, 0, expected.level(n).width, expected.level(n).height};
    // Although the box filter was asked for, only levels 1 and 2 are made with it. From level 3
    // on, each is reduced from the one above with the cubic. 37 x 29 has levels 0 to 4, so both
    // kinds occur.
    if (n < 3)
      Mipmap<RGBA8>::reduceBox(expected.level(n - 1).view(), expected.level(n).view(), whole);
    else
      Mipmap<RGBA8>::reduceCubic(expected.level(n - 1).view(), expected.level(n).view(), whole);
  }
  EXPECT_TRUE(sameLevels(pyramid, expected));
}

TEST(Mipmap, WalkingASmallChangeDownEqualsAFullRebuild) {
  for (int32_t filter : {MipmapFilter::cubic, MipmapFilter::boxAlphaPremul}) {
    Mipmap<RGBA8> walked, rebuilt;
    walked.size(5, 70, 45);
    rebuilt.size(5, 70, 45);
    fillPattern(walked.level(0), 3);
    fillPattern(rebuilt.level(0), 3);
    // The walked pyramid must be complete before the change, because the updates below rewrite
    // only the changed areas and leave the rest of each level as it is.
    walked.rebuildLevels(filter);

    const IntRect changed{31, 17, 36, 19};
    for (int32_t y = changed.y0; y < changed.y1; ++y)
      for (int32_t x = changed.x0; x < changed.x1; ++x)
        walked.level(0).at(x, y) = rebuilt.level(0).at(x, y) = {9, 250, 3, 77};
    IntRect area = changed;
    for (int32_t n = 1; n < walked.levelCount(); ++n) {
      // The returned area is in the pixels of level n and is the input for level n + 1, so the
      // levels must be walked in order from 1. With the alpha-weighted box, {31, 17, 36, 19}
      // becomes {15, 8, 18, 10} on level 1.
      area = walked.updateNextLevel(filter, area, n);
      EXPECT_FALSE(area.empty());
    }
    // Rebuilt only now, after the change, so that it serves as the reference.
    rebuilt.rebuildLevels(filter);
    EXPECT_TRUE(sameLevels(walked, rebuilt)) << filter;
  }
}

TEST(Mipmap, SampleCubicOfUniformLevelIsThatValueEverywhere) {
  Mipmap<RGBA16> pyramid;
  pyramid.size(1, 6, 4);
  for (int32_t n = 0; n < 2; ++n)
    for (int32_t y = 0; y < pyramid.level(n).height; ++y)
      for (int32_t x = 0; x < pyramid.level(n).width; ++x)
        pyramid.level(n).at(x, y) = n == 0 ? RGBA16{1000, 20, 65535, 0} : RGBA16{7, 8, 9, 10};
  // Positions far outside are included because edge samples are repeated there. The weights must
  // add up to one at each fraction, or a uniform level would not return its own value.
  for (float x : {-40.0f, -1.0f, 0.0f, 0.25f, 3.5f, 5.99f, 6.0f, 100.0f}) {
    for (float y : {-3.0f, 0.0f, 1.7f, 4.0f, 9.0f}) {
      RGBAf top = pyramid.sampleCubic(0, x, y);
      EXPECT_FLOAT_EQ(top.r, 1000);
      EXPECT_FLOAT_EQ(top.g, 20);
      EXPECT_FLOAT_EQ(top.b, 65535);
      EXPECT_FLOAT_EQ(top.a, 0);
      RGBAf beyond = pyramid.sampleCubic(9, x, y);  // samples the last level
      EXPECT_FLOAT_EQ(beyond.r, 7);
      EXPECT_FLOAT_EQ(beyond.a, 10);
    }
  }
}

TEST(Mipmap, SampleCubicReproducesARampBetweenPixelCentres) {
  Mipmap<RGBA8> pyramid;
  pyramid.size(1, 8, 8);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) pyramid.level(0).at(x, y) = {uint8_t(10 * x), uint8_t(20 * y), 0, 255};
  // Pixel centres lie at half positions. 2.5 is the centre of column 2 and gives 20, while 3.0 is
  // midway between columns 2 and 3 and gives 25. Likewise y = 3.25 is 2.75 rows from the first
  // centre, and 20 * 2.75 = 55.
  EXPECT_FLOAT_EQ(pyramid.sampleCubic(0, 2.5f, 4.5f).r, 20.0f);
  EXPECT_FLOAT_EQ(pyramid.sampleCubic(0, 3.0f, 4.5f).r, 25.0f);
  EXPECT_FLOAT_EQ(pyramid.sampleCubic(0, 3.0f, 3.25f).g, 55.0f);
  // Level 1 positions are still given in level-0 pixels.
  pyramid.rebuildLevels(MipmapFilter::box);
  // Pixel 1 of level 1 covers columns 2 and 3 of level 0, so its centre is at 3.0. Position 4.0
  // then lies midway between the pixels 1 and 2, whose reds are 25 and 45, and gives their mean.
  EXPECT_FLOAT_EQ(pyramid.sampleCubic(1, 3.0f, 3.0f).r, pyramid.level(1).at(1, 1).r);
  EXPECT_FLOAT_EQ(pyramid.sampleCubic(1, 4.0f, 3.0f).r,
                  (pyramid.level(1).at(1, 1).r + pyramid.level(1).at(2, 1).r) / 2.0f);
}

}  // namespace
}  // namespace vexel::graphics
