// The console renderer: layout, kernel, colour stages, blending and incremental updates.
#include "halverd/textmode_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "halverd/textmode.h"
#include "halverd/textmode_font.h"

namespace halverd {
namespace {

// Owns the pixels a console draws into. The reference from ref points into the vector, so the
// Output must outlive the renders that use it and its vector must not be resized meanwhile.
struct Output {
  int32_t width, height;
  std::vector<RGBA8> pixels;
  Output(int32_t w, int32_t h, RGBA8 fill = {0, 0, 0, 0}) : width(w), height(h), pixels(size_t(w) * size_t(h), fill) {}
  // The third field is the distance between rows in bytes, not in pixels.
  ImageRef<RGBA8> ref() { return {width, height, int64_t(width) * 4, pixels.data()}; }
  RGBA8 at(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

void print(TextConsole& console, const std::string& s) { console.print(s.data(), s.size()); }

// Options that keep pixels exact: no CRT, no vignette, no glow noise.
TextConsoleOptions plainOptions(bool partial) {
  TextConsoleOptions o;
  // Mode 1 puts the console's pixels into the output as they are; mode 0 would mix them with what
  // is there, as BlendModeMixesByTheConsolesAlpha shows.
  o.outputMode = 1;
  o.partialUpdates = partial;
  o.bloomNoise = false;
  return o;
}

TEST(ConsoleLayout, EditorSizesGiveTheirScaleOffsetsAndKernel) {
  struct Case {
    int32_t width, height, scale, offsetX, offsetY, kernel;
  };
  // The scale is the largest whole number at which 256 x 160 fits, but at least 1, and half of the
  // spare space goes before the grid, rounded down. For 824 x 584 the scale is 3, and (824 - 768)
  // / 2 = 28 and (584 - 480) / 2 = 52 are the offsets. The kernel is 20 * scale + 1, held at 63
  // from scale 4 on.
  const Case cases[] = {
      {618, 438, 2, 53, 59, 41},   {721, 511, 2, 104, 95, 41},  {824, 584, 3, 28, 52, 61},
      {927, 657, 3, 79, 88, 61},   {1030, 730, 4, 3, 45, 63},   {1133, 803, 4, 54, 81, 63},
      {1236, 876, 4, 106, 118, 63}, {1339, 949, 5, 29, 74, 63}, {1442, 1022, 5, 81, 111, 63},
      {1545, 1095, 6, 4, 67, 63},  {1648, 1168, 6, 56, 104, 63}, {1751, 1241, 6, 107, 140, 63},
      {1854, 1314, 7, 31, 97, 63}, {1957, 1387, 7, 82, 133, 63}, {2060, 1460, 8, 6, 90, 63},
      {256, 160, 1, 0, 0, 21},     {100, 50, 1, 0, 0, 21},  // smaller than the grid: cut, not shrunk
  };
  for (const Case& c : cases) {
    TextConsole console;
    console.setSize(32, 20);
    Output out(c.width, c.height);
    console.setOutputImage(out.ref());
    console.render();
    EXPECT_EQ(console.scale(), c.scale) << c.width;
    EXPECT_EQ(console.offsetX(), c.offsetX) << c.width;
    EXPECT_EQ(console.offsetY(), c.offsetY) << c.width;
    EXPECT_EQ(console.kernelSize(), c.kernel) << c.width;
  }
}

TEST(ConsoleLayout, AlignmentPlacesTheGrid) {
  struct Case {
    int32_t horizontal, vertical, offsetX, offsetY;
  };
  // 0 puts the grid at the left or top, 1 in the middle and 2 at the right or bottom. At scale 3
  // the spare space is 56 across and 104 down, so the middle is 28 and 52.
  for (const Case& c : {Case{0, 2, 0, 104}, Case{2, 0, 56, 0}, Case{1, 1, 28, 52}}) {
    TextConsole console;
    console.setSize(32, 20);
    TextConsoleOptions o;
    o.horizontalAlign = c.horizontal;
    o.verticalAlign = c.vertical;
    console.setOptions(o);
    Output out(824, 584);
    console.setOutputImage(out.ref());
    console.render();
    EXPECT_EQ(console.offsetX(), c.offsetX);
    EXPECT_EQ(console.offsetY(), c.offsetY);
  }
}

TEST(ConsoleLayoutDeathTest, AlignmentOutOfRangeIsFatal) {
  TextConsole console;
  console.setSize(32, 20);
  TextConsoleOptions o;
  o.horizontalAlign = 3;
  console.setOptions(o);
  Output out(300, 200);
  console.setOutputImage(out.ref());
  // setOptions takes the bad value without complaint, since it runs outside the death check; the
  // program has to stop in render, where the layout is needed.
  EXPECT_DEATH(console.render(), "");
}

TEST(ConsoleKernel, IsTheNormalisedGaussianMassPerPixel) {
  struct Case {
    int32_t size;
    double sigma;
  };
  // Size 1 comes from a tiny blur scale, with a sigma of 0.
  for (const Case& c : {Case{61, 7.5}, Case{21, 2.5}, Case{63, 7.75}, Case{1, 0.0}}) {
    float w[kMaxBlurKernel];
    makeGaussianKernel(c.size, c.sigma, 0.0, w);
    const int32_t half = c.size / 2;
    double sum = 0, reference = 0;
    std::vector<double> mass(size_t(c.size));
    for (int32_t k = 0; k < c.size; ++k) {
      // Weight k is the mass between k - half and k - half + 1. The two weights at half - 1 and
      // half are therefore equal, and the kernel is not symmetric about its middle entry. A sigma
      // of 0 would divide by zero, so that case gets a plain 1.
      mass[size_t(k)] = c.sigma > 0 ? 0.5 * (std::erf((k - half + 1) / (c.sigma * std::sqrt(2.0))) -
                                             std::erf((k - half) / (c.sigma * std::sqrt(2.0))))
                                    : 1.0;
      reference += mass[size_t(k)];
      sum += w[k];
    }
    EXPECT_NEAR(sum, 1.0, 1e-6) << c.size;
    // With a sigma of 0 there is a single weight, which the sum above has already pinned to 1.
    for (int32_t k = 0; k < c.size && c.sigma > 0; ++k) {
      EXPECT_NEAR(w[k], mass[size_t(k)] / reference, 2e-6) << c.size << " " << k;
    }
  }
}

// Every colour, converted four pixels at a time and in the scalar tails, against the
// formulas written out per pixel.
TEST(ConsoleColour, RowConversionsMatchTheFormulasForEveryValue) {
  auto clamp = [](int32_t v) { return uint8_t(std::min(255, std::max(0, v))); };
  // 4099 leaves a tail of three pixels. 2^24 is 4093 such rows and 9 pixels more, so the last row
  // is a short one with a tail of one.
  constexpr int32_t kRow = 4099;  // not a multiple of four: the tail runs too
  std::vector<uint8_t> in(kRow * 4), out(kRow * 4), back(kRow * 4);
  int64_t mismatches = 0;
  for (uint32_t start = 0; start < (1u << 24); start += kRow) {
    const int32_t count = int32_t(std::min<uint32_t>(kRow, (1u << 24) - start));
    for (int32_t i = 0; i < count; ++i) {
      const uint32_t v = start + uint32_t(i);
      in[size_t(i) * 4 + 0] = uint8_t(v), in[size_t(i) * 4 + 1] = uint8_t(v >> 8);
      // The fourth byte varies from pixel to pixel, which shows that both conversions pass alpha
      // through unchanged.
      in[size_t(i) * 4 + 2] = uint8_t(v >> 16), in[size_t(i) * 4 + 3] = uint8_t(v * 7);
    }
    rgbToYCbCrRow(in.data(), out.data(), count);
    yCbCrToRgbRow(in.data(), back.data(), count);  // every Y, Cb, Cr triple, in range or not
    for (int32_t i = 0; i < count; ++i) {
      const int32_t r = in[size_t(i) * 4], g = in[size_t(i) * 4 + 1], b = in[size_t(i) * 4 + 2];
      const uint8_t a = in[size_t(i) * 4 + 3];
      // No clamp is needed in this direction: white gives a Y of (220 * 255 + 4096) >> 8 = 235 and
      // black gives 16, and the other two channels also stay within a byte.
      const uint8_t ycbcr[4] = {uint8_t((66 * r + 129 * g + 25 * b + 4096) >> 8),
                                uint8_t((-38 * r - 74 * g + 112 * b + 32768) >> 8),
                                uint8_t((127 * r - 106 * g - 21 * b + 32768) >> 8), a};
      // The factors are scaled by 2^13. A Y of 235 with neutral colour gives 9539 * 219 >> 13 =
      // 255, while a Y of 255 would give 278, so the results have to be clamped.
      const int32_t y = 9539 * (r - 16), cb = g - 128, cr = b - 128;
      const uint8_t rgba[4] = {clamp((y + 13075 * cr) >> 13), clamp((y - 3209 * cb - 6660 * cr) >> 13),
                               clamp((y + 16525 * cb) >> 13), a};
      mismatches += std::memcmp(ycbcr, &out[size_t(i) * 4], 4) != 0;
      mismatches += std::memcmp(rgba, &back[size_t(i) * 4], 4) != 0;
    }
  }
  // Differences are counted in the loop and checked once, which spares an assertion for each of
  // the 2^24 colours.
  EXPECT_EQ(mismatches, 0);
}

TEST(ConsoleOutput, BlendModeMixesByTheConsolesAlpha) {
  TextConsole console;
  console.setSize(1, 1);
  TextConsoleOptions o = plainOptions(false);
  o.outputMode = 0;
  console.setOptions(o);
  console.setPaletteEntry(0, {250, 250, 250, 128});
  Output out(8, 8, {10, 10, 10, 255});
  console.setOutputImage(out.ref());
  console.render();
  // The colour is (250 * 128 + 10 * 127) / 255 = 130. Alpha is mixed by the same weights: (128 *
  // 128 + 255 * 127) / 255 = 191.
  const RGBA8 expected = {130, 130, 130, 191};
  EXPECT_EQ(out.at(0, 0), expected);
  EXPECT_EQ(out.at(7, 7), expected);
}

TEST(ConsoleOutput, WithoutPartialUpdatesEveryRenderCopiesEverything) {
  TextConsole console;
  console.setSize(32, 20);
  console.setOptions(plainOptions(false));
  Output out(256, 160);
  console.setOutputImage(out.ref());
  console.render();
  const RGBA8 first = out.at(100, 100);
  // Spoiling the output shows whether the second render writes it again, although no cell has
  // changed since the first.
  std::fill(out.pixels.begin(), out.pixels.end(), RGBA8{1, 2, 3, 4});
  EXPECT_EQ(console.getDirtyArea(), (IntRect{0, 0, 256, 160}));
  console.render();
  EXPECT_EQ(out.at(100, 100), first);
  EXPECT_EQ(out.at(0, 0), first);
}

// Every cell of a 32 x 20 console at scale 1 in a 256 x 160 output.
class ConsolePixels : public ::testing::Test {
 protected:
  void SetUp() override {
    console.setSize(32, 20);
    console.setOptions(plainOptions(true));
    // The output has exactly the size of the grid at scale 1, so there is no border and the cell
    // at column c, row r starts at pixel (8c, 8r).
    console.setOutputImage(out.ref());
  }
  // Takes grid coordinates and compares exactly: one pixel of another colour, such as a trace of
  // glow or ink, makes it false.
  bool cellShowsOnly(int32_t column, int32_t row, RGBA8 colour) {
    for (int32_t y = row * 8; y < row * 8 + 8; ++y) {
      for (int32_t x = column * 8; x < column * 8 + 8; ++x) {
        if (!(out.at(x, y) == colour)) return false;
      }
    }
    return true;
  }

  TextConsole console;
  Output out{256, 160};
};

TEST_F(ConsolePixels, GlyphsFollowTheFontWithStyles) {
  console.top().foreground = 15;
  console.top().background = 4;
  print(console, "A");
  console.top().style = TextStyleBits::bold | TextStyleBits::underline;
  print(console, "A");
  console.render();
  const uint8_t* a = findFontGlyph('A');
  for (int32_t r = 0; r < 8; ++r) {
    // Bit 7 is the leftmost pixel. Bold adds a copy of the row moved one pixel to the right, so
    // 0x18 becomes 0x1C, and underline fills the whole of row 7.
    uint32_t bold = a[r] | a[r] >> 1;
    if (r == 7) bold = 0xFF;
    for (int32_t i = 0; i < 8; ++i) {
      const bool plainInk = (a[r] >> (7 - i)) & 1, boldInk = (bold >> (7 - i)) & 1;
      EXPECT_EQ(out.at(i, r), plainInk ? kDefaultPalette[15] : kDefaultPalette[4]) << r << " " << i;
      EXPECT_EQ(out.at(8 + i, r), boldInk ? kDefaultPalette[15] : kDefaultPalette[4]) << r << " " << i;
    }
  }
}

TEST_F(ConsolePixels, BlinkingUnderlinedCellInItsOffPhaseShowsOnlyItsBackground) {
  console.top().foreground = 15;
  console.top().background = 2;
  console.top().style = TextStyleBits::blink | TextStyleBits::underline;
  print(console, "W");
  console.top().style = 0;
  console.top().column = 5;
  print(console, "N");  // not blinking: the flip leaves it alone
  console.render();
  EXPECT_FALSE(cellShowsOnly(0, 0, kDefaultPalette[2]));
  console.blinkPhase = false;
  // The cells themselves are the same as before, so this call is what makes the next diff look at
  // them under the new phase.
  console.markCellsChanged();
  EXPECT_EQ(console.getDirtyArea(), (IntRect{0, 0, 18, 18}));  // the cell grown by the blur radius
  console.render();
  // In the off phase the underline has to vanish along with the glyph.
  EXPECT_TRUE(cellShowsOnly(0, 0, kDefaultPalette[2]));
}

TEST_F(ConsolePixels, ReprintingIdenticalTextLeavesNothingDirty) {
  print(console, "hello");
  console.render();
  console.top().column = 0;
  print(console, "hello");
  // The diff goes by content: cells written again with the same values do not count as changed.
  EXPECT_TRUE(console.getDirtyArea().empty());
  console.top().column = 1;
  print(console, "x");
  // Column 1 covers x from 8 to 16. Grown by the blur radius of 10 this is -2 to 26, which the
  // clip cuts to 0 to 26.
  EXPECT_EQ(console.getDirtyArea(), (IntRect{8 - 10, 0, 16 + 10, 8 + 10}.intersected({0, 0, 256, 160})));
}

TEST_F(ConsolePixels, APaletteChangeIsSeenByTheDirtyAreaOfTheSameFrame) {
  console.top().foreground = 9;
  console.top().column = 4;
  print(console, "#");
  console.render();
  console.setPaletteEntry(9, {1, 200, 3, 255});
  // The cell's index has not changed, only the colour behind it, so the diff has to notice the
  // palette too. Column 4 covers x from 32 to 40, again grown by 10.
  EXPECT_EQ(console.getDirtyArea(), (IntRect{32 - 10, 0, 40 + 10, 8 + 10}));
  console.render();
  EXPECT_EQ(out.at(32 + 2, 1), (RGBA8{1, 200, 3, 255}));  // the '#' glyph's ink
}

TEST_F(ConsolePixels, ABorderColourChangeReachesTheOutput) {
  // At scale 1 the grid leaves 44 pixels across and 40 down, so the corners checked below belong
  // to the border.
  Output wide(300, 200);
  console.setOutputImage(wide.ref());
  console.render();
  EXPECT_EQ(wide.at(0, 0), kDefaultPalette[0]);
  console.setPaletteEntry(0, {9, 8, 7, 255});
  // The border lies outside the cells, so its change makes the whole output dirty rather than some
  // cells grown by the radius.
  EXPECT_EQ(console.getDirtyArea(), (IntRect{0, 0, 300, 200}));
  console.render();
  EXPECT_EQ(wide.at(0, 0), (RGBA8{9, 8, 7, 255}));
  EXPECT_EQ(wide.at(299, 199), (RGBA8{9, 8, 7, 255}));

  // Choosing another entry as the border refills it as well.
  TextConsoleOptions o = plainOptions(true);
  o.borderColourIndex = 12;
  console.setOptions(o);
  EXPECT_EQ(console.getDirtyArea(), (IntRect{0, 0, 300, 200}));
  console.render();
  EXPECT_EQ(wide.at(0, 0), kDefaultPalette[12]);
  EXPECT_EQ(wide.at(299, 199), kDefaultPalette[12]);
}

TEST_F(ConsolePixels, TwoDiffsBetweenRendersKeepTheBlinkRedraw) {
  console.top().foreground = 15;
  console.top().style = TextStyleBits::blink;
  print(console, "M");
  console.render();
  console.blinkPhase = false;
  console.markCellsChanged();
  EXPECT_FALSE(console.getDirtyArea().empty());
  console.markCellsChanged();  // the next frame redraws the same cells before any render
  EXPECT_FALSE(console.getDirtyArea().empty());
  console.render();
  // If the second diff had replaced the first one's result instead of adding to it, the old 'M'
  // would still be here.
  EXPECT_TRUE(cellShowsOnly(0, 0, kDefaultPalette[0]));
}

TEST(ConsoleRender, AnEmptyGridOrOutputRendersNothing) {
  TextConsole console;
  Output out(16, 16, {5, 5, 5, 5});
  console.setOutputImage(out.ref());
  // No size has been set yet, so this covers a new console; the next steps cover a grid with no
  // columns and an output with no pixels.
  console.render();
  console.setSize(0, 3);
  EXPECT_TRUE(console.getDirtyArea().empty());
  console.render();
  EXPECT_EQ(out.at(0, 0), (RGBA8{5, 5, 5, 5}));
  console.setSize(4, 4);
  console.setOutputImage({0, 0, 0, nullptr});
  console.render();
  EXPECT_TRUE(console.getDirtyArea().empty());
}

// One frame of the console's content, drawn from scratch as the console OS does.
using Frame = std::function<void(TextConsole&)>;

// Has to leave the same state as a new console after setSize, because freshRender draws its frame
// without calling this.
void blank(TextConsole& console) {
  std::fill_n(console.cells(), size_t(console.columns()) * size_t(console.rows()), kBlankCell);
  console.top() = {0, 8, 0, 0, 0};
  // The fill writes through the raw cell pointer, so the console has to be told that the cells
  // changed.
  console.markCellsChanged();
}

// Turns the screen effects on together and leaves bloomNoise at its default, so the comparisons
// cover effects that reach beyond a changed cell.
TextConsoleOptions effectOptions() {
  TextConsoleOptions o;
  o.outputMode = 1;
  o.partialUpdates = true;
  o.crtSignal = true;
  o.vignette = true;
  o.overexposure = true;
  o.backgroundGlows = true;
  return o;
}

// The output a console gives when it renders the frame once, from nothing.
std::vector<RGBA8> freshRender(const TextConsoleOptions& options, const Frame& frame, int32_t width, int32_t height,
                               bool blinkPhase) {
  TextConsole console;
  console.setSize(32, 20);
  console.setOptions(options);
  Output out(width, height);
  console.setOutputImage(out.ref());
  // The phase is set before the frame is drawn, so this single render sees the same content and
  // phase as the incremental console.
  console.blinkPhase = blinkPhase;
  frame(console);
  console.render();
  return out.pixels;
}

TEST(ConsoleIncremental, PartialRendersEqualRenderingEachFrameFromNothing) {
  // Neighbouring frames overlap on purpose: the blinking text keeps its place in the second and
  // third, the moved text in the third and fourth while entry 11 changes, and the last draws in
  // the corner cell, where the glow runs past the grid.
  const Frame frames[] = {
      [](TextConsole& c) { c.cprint("<shiny><lcyan>GLOW</lcyan></shiny> text", 22); },
      [](TextConsole& c) {
        c.cprint("<shiny><lcyan>GLOW</lcyan></shiny> text", 22);
        c.top().column = 10, c.top().row = 9;
        c.cprint("<blink><u>blink</u></blink>", 27);
      },
      [](TextConsole& c) {
        c.top().column = 3, c.top().row = 4;
        c.cprint("<shiny><yellow>moved</yellow></shiny>", 37);
        c.top().column = 10, c.top().row = 9;
        c.cprint("<blink><u>blink</u></blink>", 27);
      },
      [](TextConsole& c) {
        c.setPaletteEntry(11, {255, 128, 0, 255});
        c.top().column = 3, c.top().row = 4;
        c.cprint("<shiny><yellow>moved</yellow></shiny>", 37);
      },
      [](TextConsole& c) {
        c.setPaletteEntry(11, {255, 128, 0, 255});
        c.setPaletteEntry(0, {30, 0, 0, 255});  // the border colour too
        c.top().column = 31, c.top().row = 19;
        c.cprint("<shiny>!</shiny>", 16);
      },
  };
  // This one console lives through the whole list, so whatever it keeps from earlier frames must
  // not show in later ones.
  TextConsole console;
  console.setSize(32, 20);
  console.setOptions(effectOptions());
  Output out(300, 190);
  console.setOutputImage(out.ref());
  bool phase = true;
  for (size_t i = 0; i < std::size(frames); ++i) {
    // Some frames change palette entries 11 and 0. Without this reset they would carry over, while
    // freshRender starts from the default palette.
    for (int32_t p = 0; p < kPaletteSize; ++p) console.setPaletteEntry(p, kDefaultPalette[p]);
    blank(console);
    frames[i](console);
    console.blinkPhase = phase;
    console.render();
    EXPECT_EQ(out.pixels, freshRender(effectOptions(), frames[i], 300, 190, phase)) << "frame " << i;
    // Alternating the phase draws the blinking text off in the second frame and on in the third.
    phase = !phase;
  }
}

TEST(ConsoleIncremental, ALayoutChangeMovesTheGlowWithTheCells) {
  const Frame frame = [](TextConsole& c) { c.cprint("<shiny><white>glow</white></shiny>", 34); };
  TextConsoleOptions centred = plainOptions(true);
  TextConsole console;
  console.setSize(32, 20);
  console.setOptions(centred);
  Output out(1133, 803);  // scale 4: the kernel is 63 whatever the placement
  console.setOutputImage(out.ref());
  frame(console);
  console.render();
  TextConsoleOptions left = centred;
  // The grid moves from an x offset of 54 to 0 while scale, kernel and cells stay the same, so a
  // glow kept from the first render would be left in the old place.
  left.horizontalAlign = 0;
  console.setOptions(left);
  console.render();
  EXPECT_EQ(console.kernelSize(), 63);
  EXPECT_EQ(out.pixels, freshRender(left, frame, 1133, 803, true));
}

TEST(ConsoleIncremental, ABlurScaleChangeResizesTheKernel) {
  const Frame frame = [](TextConsole& c) { c.cprint("<shiny><white>glow</white></shiny>", 34); };
  TextConsole console;
  console.setSize(32, 20);
  console.setOptions(plainOptions(true));
  Output out(824, 584);
  console.setOutputImage(out.ref());
  frame(console);
  console.render();
  TextConsoleOptions half = plainOptions(true);
  // At scale 3 the kernel is 61 with a radius of 30. Half of that is 15, and 2 * 15 + 1 gives the
  // 31 expected below.
  half.blurScale = 0.5f;
  console.setOptions(half);
  console.render();
  EXPECT_EQ(console.kernelSize(), 31);
  // The cells have not changed between the two renders, so the new options alone must cause the
  // glow to be computed again.
  EXPECT_EQ(out.pixels, freshRender(half, frame, 824, 584, true));
}

}  // namespace
}  // namespace halverd
