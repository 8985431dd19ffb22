/*
 * Checks Font through three things it exposes: the glyph placements it lays out, the counters of
 * its bitmap cache, and the pixels fillText draws with it. The layout helper collects placements,
 * from which the tests read boxes, code points and sub-pixel offsets, and keysOf reduces them to
 * the cache entries a draw should create. Drawing tests fill a Picture with paper colour, draw
 * into it and inspect the pixels. The last test compares a whole text sample with a committed
 * picture.
 */
#include "vexel/graphics/font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "golden_image.h"
#include "font_fixtures.h"

namespace vexel::graphics {
namespace {

constexpr RGBA8 kPaper{240, 240, 235, 255};
constexpr RGBA8 kInk{20, 30, 40, 255};

// A picture without row padding, stored row by row, so pixel (x, y) is at index y * width + x.
// view() points into the vector, so it is valid only while the picture lives and the vector is not
// resized.
struct Picture {
  int32_t width, height;
  std::vector<RGBA8> pixels;
  Picture(int32_t w, int32_t h, RGBA8 fill) : width(w), height(h), pixels(size_t(w * h), fill) {}
  ImageRef<RGBA8> view() { return {width, height, int64_t(width) * 4, pixels.data()}; }
  RGBA8& at(int32_t x, int32_t y) { return pixels[size_t(y * width + x)]; }
  IntRect whole() const { return {0, 0, width, height}; }
};

// The lambda captures nothing, so it can be passed as a plain callback; the vector travels through
// the void pointer instead. Placements are copied out in the order they are reported, so index i
// is the i-th decoded character.
std::vector<GlyphPlacement> layout(Font& font, std::string_view text, float size, float spacing = 0.0f,
                                   float x = 0.0f, float y = 0.0f) {
  std::vector<GlyphPlacement> glyphs;
  font.forEachGlyph(text, size, spacing, x, y,
                    [](void* c, const GlyphPlacement& g) { static_cast<std::vector<GlyphPlacement>*>(c)->push_back(g); },
                    &glyphs);
  return glyphs;
}

// The test framework constructs the fixture anew for each test, so each one starts with an empty
// glyph cache. The tests that expect exact glyph counts depend on this.
class FontTest : public ::testing::Test {
 protected:
  Font font{kInterfaceFontSize, kInterfaceFont};
  // ascent - descent in font units: a size of this many pixels is a scale of exactly 1.
  float unitSize() const { return float(font.ascent() - font.descent()); }
};

// Descent is negative, below the baseline, so ascent minus descent adds the two: 1901 + 483 =
// 2384, the size unitSize() returns.
TEST_F(FontTest, ReadsTheHorizontalHeader) {
  EXPECT_EQ(font.ascent(), 1901);
  EXPECT_EQ(font.descent(), -483);
  EXPECT_EQ(font.lineGap(), 0);
}

TEST_F(FontTest, EmptyTextLaysOutNothing) {
  EXPECT_TRUE(layout(font, "", 12.0f).empty());
  IntRect box;
  // With no glyph to report the callback does not run, and the box keeps its default value.
  font.forEachGlyph("", 12.0f, 0.0f, 0.0f, 0.0f, Font::measureCallback, &box);
  EXPECT_EQ(box, IntRect{});
  // A size of zero or less yields no glyphs even for text that is not empty.
  EXPECT_TRUE(layout(font, "abc", 0.0f).empty());
  EXPECT_TRUE(layout(font, "abc", -4.0f).empty());
}

TEST_F(FontTest, PenFractionsQuantiseToEighths) {
  struct Case {
    float x, subX;
    int32_t ix;
  };
  // The fraction is measured from the floor and rounded to the nearest eighth. 10.0625 is half an
  // eighth and rounds up to 0.125, while 10.05 is 0.4 eighths and falls to 0. 10.97 is 7.76
  // eighths and becomes 1.0, which is kept as an offset and not carried into the whole part. -0.25
  // has floor -1 and fraction 0.75.
  const Case cases[] = {{10.0f, 0.0f, 10}, {10.5f, 0.5f, 10}, {10.0625f, 0.125f, 10}, {10.05f, 0.0f, 10},
                        {10.97f, 1.0f, 10}, {10.9375f, 1.0f, 10}, {-0.25f, 0.75f, -1}};
  const std::vector<GlyphPlacement> reference = layout(font, "A", 12.0f, 0.0f, 0.0f, 0.0f);
  for (const Case& c : cases) {
    const std::vector<GlyphPlacement> g = layout(font, "A", 12.0f, 0.0f, c.x, 0.25f);
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(g[0].subX, c.subX) << c.x;
    EXPECT_EQ(g[0].subY, 0.25f);
    // A whole pixel of shift moves the box by one pixel: 0.97 is rasterised one pixel on.
    if (c.subX == 0.0f || c.subX == 1.0f) {
      // The offset 1.0 counts as a whole pixel here: a pen at 10.97 puts the box 10 + 1 = 11
      // pixels right of the reference. Other fractions are left out because they can change how
      // the outline rounds to pixels.
      EXPECT_EQ(g[0].box.x0, reference[0].box.x0 + c.ix + int32_t(c.subX)) << c.x;
    }
  }
}

TEST_F(FontTest, KerningAndLetterSpacingMoveLaterGlyphs) {
  // At scale 1 positions are font units: "AV" has a kerning entry of -131 and A advances 1401.
  const std::vector<GlyphPlacement> v = layout(font, "V", unitSize());
  const std::vector<GlyphPlacement> av = layout(font, "AV", unitSize());
  ASSERT_EQ(av.size(), 2u);
  // V's pen stands at 1401 - 131 = 1270, and its box keeps the same distance from the pen as when
  // V is laid out alone.
  EXPECT_EQ(av[1].box.x0, v[0].box.x0 + 1401 - 131);
  const std::vector<GlyphPlacement> spaced = layout(font, "AV", unitSize(), 10.0f);
  // Spacing is added after a glyph, so the first box stays where it was and only the second moves,
  // by the full 10.
  EXPECT_EQ(spaced[0].box, av[0].box);
  EXPECT_EQ(spaced[1].box.x0, av[1].box.x0 + 10);
  // The spacing after the last glyph is not part of the measured box.
  IntRect plain, withSpacing;
  font.forEachGlyph("A", 12.0f, 0.0f, 0.0f, 0.0f, Font::measureCallback, &plain);
  font.forEachGlyph("A", 12.0f, 5.0f, 0.0f, 0.0f, Font::measureCallback, &withSpacing);
  EXPECT_EQ(plain, withSpacing);
}

TEST_F(FontTest, LoneContinuationByteIsTheReplacementCharacter) {
  // The literal is split because a hex escape takes every hex digit that follows: without the
  // break, B would be read as part of the escape. 0x80 continues a sequence that no lead byte has
  // begun.
  const std::vector<GlyphPlacement> g = layout(font, "A\x80" "B", 12.0f);
  ASSERT_EQ(g.size(), 3u);
  EXPECT_EQ(g[0].codePoint, uint32_t('A'));
  EXPECT_EQ(g[1].codePoint, 0xFFFDu);
  EXPECT_EQ(g[2].codePoint, uint32_t('B'));
  // The replacement glyph advances the pen like any other, and decoding resumes at the very next
  // byte, so B is not swallowed.
  EXPECT_GT(g[2].box.x0, g[1].box.x0);
  // The lead byte gives 3 and the continuation byte 0x25, so the code point is 3 * 64 + 0x25 =
  // 0xE5.
  EXPECT_EQ(layout(font, "\xC3\xA5", 12.0f)[0].codePoint, 0xE5u);  // a two-byte sequence
}

// The distinct cache keys of a layout.
std::vector<GlyphKey> keysOf(const std::vector<GlyphPlacement>& glyphs) {
  std::vector<GlyphKey> keys;
  for (const GlyphPlacement& g : glyphs) {
    const GlyphKey k{g.codePoint, g.scale, g.subX, g.subY};
    // The order offers only less-than, so two keys are the same when neither comes before the
    // other. Repeated letters merge only if their scale and sub-pixel offsets agree too.
    auto same = [&](const GlyphKey& o) { return !GlyphKeyOrder::less(k, o) && !GlyphKeyOrder::less(o, k); };
    if (std::find_if(keys.begin(), keys.end(), same) == keys.end()) keys.push_back(k);
  }
  return keys;
}

TEST_F(FontTest, CacheHitsRasteriseNothing) {
  Picture picture(120, 30, kPaper);
  auto draw = [&](float x) {
    fillText(picture.view(), font, "Hello", 13.0f, 0.0f, kInk, x, 20.0f, HorizontalPlacement::left,
             VerticalPlacement::baseline, picture.whole());
  };
  // Laying out at pen 0 predicts the keys of a draw at 10, since whole pixels do not alter
  // sub-pixel offsets. Layout itself adds nothing to the cache; otherwise the half-pixel keys made
  // here would already be counted after the first draw.
  const std::vector<GlyphKey> at10 = keysOf(layout(font, "Hello", 13.0f, 0.0f, 0.0f, 0.0f));
  const std::vector<GlyphKey> at10half = keysOf(layout(font, "Hello", 13.0f, 0.0f, 0.5f, 0.0f));
  draw(10.0f);
  EXPECT_EQ(font.cachedGlyphCount(), at10.size());
  const size_t bytes = font.cacheBytes();
  // The same text at the same place finds all its bitmaps, so neither the count nor the bytes may
  // grow.
  draw(10.0f);
  EXPECT_EQ(font.cachedGlyphCount(), at10.size());
  EXPECT_EQ(font.cacheBytes(), bytes);
  // Half a pixel further every glyph has another sub-pixel offset: no bitmap is shared.
  for (const GlyphKey& k : at10half)
    for (const GlyphKey& o : at10) ASSERT_TRUE(GlyphKeyOrder::less(k, o) || GlyphKeyOrder::less(o, k));
  // The loop above proved the two key sets disjoint, which is why the expected count is their
  // plain sum.
  draw(10.5f);
  EXPECT_EQ(font.cachedGlyphCount(), at10.size() + at10half.size());
  EXPECT_GT(font.cacheBytes(), bytes);
}

TEST_F(FontTest, SpacesAreCachedWithoutABlock) {
  Picture picture(40, 20, kPaper);
  fillText(picture.view(), font, "  ", 13.0f, 0.0f, kInk, 5.0f, 15.0f, HorizontalPlacement::left,
           VerticalPlacement::baseline, picture.whole());
  EXPECT_EQ(font.cachedGlyphCount(), 2u);  // two sub-pixel offsets
  for (const RGBA8& p : picture.pixels) ASSERT_EQ(p, kPaper);
  // A zero-area glyph is a valid entry without a block, found again on the next look-up.
  const GlyphPlacement space = layout(font, " ", 13.0f, 0.0f, 5.0f, 15.0f)[0];
  EXPECT_TRUE(space.box.empty());
  const size_t bytes = font.cacheBytes();
  // Null pixels are the regular answer for a glyph without area. The count staying at two shows
  // that the entry was found and not added a second time.
  EXPECT_EQ(font.getGlyphCoverage({' ', space.scale, space.subX, space.subY}, 0, 0).pixels, nullptr);
  EXPECT_EQ(font.cachedGlyphCount(), 2u);
  EXPECT_EQ(font.cacheBytes(), bytes);
}

TEST_F(FontTest, GlyphsOutsideTheTargetDrawNothingButAreCached) {
  Picture picture(40, 20, kPaper);
  fillText(picture.view(), font, "W", 13.0f, 0.0f, kInk, -100.0f, 15.0f, HorizontalPlacement::left,
           VerticalPlacement::baseline, picture.whole());
  // The glyph lies wholly left of the picture, yet it has an entry: being outside the target does
  // not keep a glyph from being cached.
  EXPECT_EQ(font.cachedGlyphCount(), 1u);
  for (const RGBA8& p : picture.pixels) ASSERT_EQ(p, kPaper);
  fillText(picture.view(), font, "W", 13.0f, 0.0f, kInk, 5.0f, 15.0f, HorizontalPlacement::left,
           VerticalPlacement::baseline, IntRect{});  // an empty clip draws nothing
  for (const RGBA8& p : picture.pixels) ASSERT_EQ(p, kPaper);
}

TEST_F(FontTest, ZeroCoverageStillSetsAlphaInsideTheBox) {
  const RGBA8 clear{10, 20, 30, 0};
  Picture picture(30, 24, clear);
  const RGBA8 ink{200, 100, 50, 180};
  fillText(picture.view(), font, "V", 15.0f, 0.0f, ink, 5.0f, 18.0f, HorizontalPlacement::left,
           VerticalPlacement::baseline, picture.whole());
  // Size and pen match the draw above, so this box is exactly the area that fillText wrote.
  const GlyphPlacement g = layout(font, "V", 15.0f, 0.0f, 5.0f, 18.0f)[0];
  int32_t untouchedColour = 0;
  for (int32_t y = 0; y < 24; ++y)
    for (int32_t x = 0; x < 30; ++x) {
      const RGBA8 p = picture.at(x, y);
      const bool inside = g.box.contains(x, y);
      // The ink's alpha replaces the old one throughout the box, whatever the coverage, while the
      // colour changes only as far as the coverage goes.
      EXPECT_EQ(p.a, inside ? 180 : 0) << x << "," << y;
      if (inside && p.r == 10 && p.g == 20 && p.b == 30) ++untouchedColour;
    }
  EXPECT_GT(untouchedColour, 0);  // a V's box has uncovered corners
  // Full coverage divides by 256: white ink on black comes out 254.
  Picture dark(40, 50, {0, 0, 0, 255});
  fillText(dark.view(), font, "I", 40.0f, 0.0f, {255, 255, 255, 255}, 5.0f, 40.0f, HorizontalPlacement::left,
           VerticalPlacement::baseline, dark.whole());
  uint8_t brightest = 0;
  for (const RGBA8& p : dark.pixels) brightest = std::max(brightest, p.r);
  // Full coverage is 255, and 255 * 255 / 256 is just over 254, which is cut to 254.
  EXPECT_EQ(brightest, 254);
}

// A glyph cut by any edge of its target shows the part of itself that lies inside: the
// same pixels as when drawn whole into a larger picture.
TEST_F(FontTest, TextClippedAtEachEdgeDrawsTheRightPartOfEachGlyph) {
  Picture whole(60, 40, kPaper);
  fillText(whole.view(), font, "W@g", 17.0f, 0.0f, kInk, 12.0f, 28.0f, HorizontalPlacement::left,
           VerticalPlacement::baseline, whole.whole());
  struct Crop {
    const char* edge;
    IntRect window;  // of the whole picture
  };
  // The pen starts at x = 12 on baseline 28, so the left window begins beyond the pen and the
  // bottom one ends above the baseline.
  const Crop crops[] = {{"left", {17, 0, 60, 40}}, {"top", {0, 21, 60, 40}},
                        {"right", {0, 0, 30, 40}}, {"bottom", {0, 0, 60, 25}}};
  for (const Crop& c : crops) {
    Picture part(60, 40, kPaper);
    const ImageRef<RGBA8> target = part.view().crop(c.window);
    // Subtracting the window's origin puts each glyph on the same picture pixels as before: for
    // the left window the pen becomes 12 - 17 = -5. The shifts are whole pixels, so sub-pixel
    // offsets, and with them the bitmaps, stay the same.
    fillText(target, font, "W@g", 17.0f, 0.0f, kInk, 12.0f - float(c.window.x0), 28.0f - float(c.window.y0),
             HorizontalPlacement::left, VerticalPlacement::baseline, {0, 0, target.width, target.height});
    for (int32_t y = 0; y < 40; ++y)
      for (int32_t x = 0; x < 60; ++x) {
        // The crop shares its pixels with the full-size part, so a write past the window would
        // show up as a pixel that is no longer paper.
        const RGBA8 expected = c.window.contains(x, y) ? whole.at(x, y) : kPaper;
        ASSERT_EQ(part.at(x, y), expected) << c.edge << " edge at " << x << "," << y;
      }
  }
}

TEST_F(FontTest, CentringUsesTheMeasuredBox) {
  Picture picture(100, 40, kPaper);
  fillText(picture.view(), font, "Centre", 13.0f, 0.0f, kInk, 50.0f, 20.0f, HorizontalPlacement::centre,
           VerticalPlacement::centre, picture.whole());
  // The box starts inside out, so the first inked pixel sets all four sides. x1 and y1 are
  // exclusive, hence the + 1 below.
  IntRect inked{100, 40, 0, 0};
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 100; ++x)
      if (!(picture.at(x, y) == kPaper)) inked = {std::min(inked.x0, x), std::min(inked.y0, y), std::max(inked.x1, x + 1),
                                                   std::max(inked.y1, y + 1)};
  // One pixel of tolerance is needed because glyph boxes lie on whole pixels and faintly covered
  // edges may not change the colour.
  EXPECT_NEAR((inked.x0 + inked.x1) / 2.0, 50.0, 1.0);
  EXPECT_NEAR((inked.y0 + inked.y1) / 2.0, 20.0, 1.0);
}

TEST_F(FontTest, NonFiniteAndFarPositionsAreSafe) {
  Picture picture(40, 20, kPaper);
  // NaN and infinity have no pixel position, and 1e30 is finite but far beyond what int32_t holds.
  // All of them must end in nothing drawn.
  for (float x : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1e30f, -1e30f})
    fillText(picture.view(), font, "AB", 13.0f, 0.0f, kInk, x, 10.0f, HorizontalPlacement::centre,
             VerticalPlacement::centre, picture.whole());
  for (const RGBA8& p : picture.pixels) ASSERT_EQ(p, kPaper);
}

// A text sample at 13 and 15 px, left-aligned and centred.
TEST_F(FontTest, GoldenTextSample) {
  Picture picture(250, 84, kPaper);
  // The escapes are UTF-8 for the degree sign, the minus sign and plus-minus, so two- and
  // three-byte sequences are covered, and AV is a kerned pair. The break after \x92 keeps the
  // digit 3 out of the escape.
  const char* sample = "Halverd: Pan 45\xC2\xB0 \xE2\x88\x92" "3.5 dB \xC2\xB1 AV Wa";
  struct Line {
    float size, x, y;
    int32_t horizontal;
  };
  // Positions such as 4.5, 35.3 and 77.6 bring fractional pens into the sample on both axes.
  const Line lines[] = {{13.0f, 4.0f, 16.0f, HorizontalPlacement::left},
                        {13.0f, 125.0f, 35.3f, HorizontalPlacement::centre},
                        {15.0f, 4.5f, 56.0f, HorizontalPlacement::left},
                        {15.0f, 125.0f, 77.6f, HorizontalPlacement::centre}};
  for (const Line& l : lines)
    fillText(picture.view(), font, sample, l.size, 0.0f, kInk, l.x, l.y, l.horizontal, VerticalPlacement::baseline,
             picture.whole());
  const std::string difference = testing::compareWithGolden(picture.view(), kTextGoldenPng, kTextGoldenPngSize,
                                                            HALVERD_GRAPHICS_TEST_DIR "/golden/text_sample.png");
  EXPECT_TRUE(difference.empty()) << difference;
}

}  // namespace
}  // namespace vexel::graphics
