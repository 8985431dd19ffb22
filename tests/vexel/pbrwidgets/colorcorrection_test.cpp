// The grading tables and their application: identity when new, the smoothstep and lift
// entries, the editor's levels applied once per pixel inside the areas only, alpha kept,
// and levels outside the usual ranges saturating instead of wrapping.
#include "vexel/pbrwidgets/colorcorrection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "vexel/core/object.h"
#include "vexel/gui/element_testkit.h"

namespace vexel::pbrwidgets {
namespace {

using gui::testkit::EventLog;
using gui::testkit::TestRoot;

// The element covers 16 x 16 pixels from the origin, so its own coordinates and those of the test
// image agree.
class Grading : public ::testing::Test {
 protected:
  Grading() {
    grading = createObject<UIColorCorrection>(root.context());
    root.addChild(grading);
    grading->setPosition({0, 0, 16, 16});
  }
  // The log is declared before the root, which takes its address, so it is built first and
  // destroyed last.
  EventLog log;
  TestRoot root{&log};
  UIColorCorrection* grading;
};

TEST_F(Grading, ANewInstanceIsTheIdentity) {
  for (int32_t i = 0; i < 256; ++i) {
    ASSERT_EQ(grading->redTable()[i], i);
    ASSERT_EQ(grading->greenTable()[i], i);
    ASSERT_EQ(grading->blueTable()[i], i);
  }
  // The point lies within the element's bounds, yet the element does not claim it.
  EXPECT_FALSE(grading->containsPoint(3, 3));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(grading->redTable()) % 32, 0u);
  // The three tables form one block of 768 bytes in the order red, green, blue, the same layout
  // the WindowPixelWriter test passes to prepare.
  EXPECT_EQ(grading->greenTable(), grading->redTable() + 256);
  EXPECT_EQ(grading->blueTable(), grading->redTable() + 512);
}

TEST(GradedLevel, EntriesOfTheCurve) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    int32_t input;
    float lift, gamma, gain, contrast;
    int32_t expected;
  };
  // Input 64 is 0.251 of white, and the smoothstep 3x² - 2x³ turns that into 0.157, or 40. A lift
  // of -0.015 is about -3.8 levels, so input 3 ends below zero. The gamma rows agree with an
  // exponent of 1/gamma: for gamma 0 a half raised to infinity is 0 while 1 stays 1, and for gamma
  // -1 zero raised to -1 is infinite and clamps to 255.
  const Case cases[] = {
      {64, 0.0f, 1.0f, 1.0f, 0.0f, 64},     {64, 0.0f, 1.0f, 1.0f, 1.0f, 40},   // pure smoothstep
      {0, -0.015f, 1.0f, 1.0f, 0.0f, 0},    {3, -0.015f, 1.0f, 1.0f, 0.0f, 0},  // lift clamps the darkest to 0
      {255, 0.0f, 1.0f, 2.0f, 0.0f, 255},   {128, 0.0f, 1.0f, 2.0f, 0.0f, 255}, // gain clamps at white
      {128, 0.0f, 0.0f, 1.0f, 0.0f, 0},     {255, 0.0f, 0.0f, 1.0f, 0.0f, 255}, // gamma 0
      {0, 0.0f, -1.0f, 1.0f, 0.0f, 255},                                         // negative gamma at 0
      {230, 0.0f, 1.0f, 1.0f, 2.0f, 255},                                        // contrast beyond: saturates
      {30, 0.0f, 1.0f, 1.0f, 3.0f, 0},      {128, 0.0f, nan, 1.0f, 0.0f, 0},     // NaN never reaches a byte
  };
  for (const Case& c : cases)
    EXPECT_EQ(gradedLevel(c.input, c.lift, c.gamma, c.gain, c.contrast), c.expected)
        << c.input << " " << c.lift << " " << c.gamma << " " << c.gain << " " << c.contrast;
}

TEST_F(Grading, TheEditorsLevelsApplyOncePerPixelInsideTheAreasWithAlphaKept) {
  // One row per channel, red, green, blue, each holding lift, gamma, gain and contrast.
  const float levels[3][4] = {
      {-0.015f, 1.0525f, 1.04375f, 0.1775f}, {0.0025f, 1.0f, 0.9775f, 0.05625f}, {0.11f, 1.035f, 0.96625f, 0.17875f}};
  grading->setLevelsMatrix(levels);
  // Steps of 17 reach both ends of the table, 0 and 255.
  for (int32_t i = 0; i < 256; i += 17) {
    EXPECT_EQ(grading->redTable()[i], gradedLevel(i, -0.015f, 1.0525f, 1.04375f, 0.1775f));
    EXPECT_EQ(grading->blueTable()[i], gradedLevel(i, 0.11f, 1.035f, 0.96625f, 0.17875f));
  }
  graphics::OwnedImage<RGBA8> image;
  image.setSize(16, 16);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x) image.at(x, y) = {uint8_t(x * 16), uint8_t(y * 16), uint8_t(x * y), uint8_t(x + y)};
  // The first two areas meet at x = 8. Right and bottom edges are exclusive, so no pixel belongs
  // to both, and one graded twice would not match the expected single lookup.
  const IntRect areas[3] = {{2, 2, 8, 8}, {8, 2, 14, 8}, {0, 10, 0, 16}};  // the last one is empty
  grading->drawRaw(image.view(), 3, areas);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x) {
      // Drawing changes the image in place, so the original pixel is computed again from its
      // coordinates.
      const RGBA8 before{uint8_t(x * 16), uint8_t(y * 16), uint8_t(x * y), uint8_t(x + y)};
      const bool inside = x >= 2 && x < 14 && y >= 2 && y < 8;
      const RGBA8 expected = inside ? RGBA8{grading->redTable()[before.r], grading->greenTable()[before.g],
                                            grading->blueTable()[before.b], before.a}
                                    : before;
      ASSERT_EQ(image.at(x, y), expected) << x << "," << y;
    }
}

TEST_F(Grading, NewLevelsMarkTheWholeElementDirty) {
  Vec<IntRect> dirty;
  // Takes out whatever creating and placing the element had already marked, so the second pull
  // shows only what the new levels marked.
  root.context()->rawDirty().pullAll(dirty);
  grading->setLevelsUniform(0.0f, 1.0f, 1.0f, 1.0f);
  dirty.clear();
  root.context()->rawDirty().pullAll(dirty);
  ASSERT_EQ(dirty.size(), 1u);
  EXPECT_EQ(dirty[0], (IntRect{0, 0, 16, 16}));
  // The tables are already rebuilt when the setter returns: full contrast takes 64 to 40, as in
  // the curve test.
  EXPECT_EQ(grading->greenTable()[64], 40);
}

}  // namespace
}  // namespace vexel::pbrwidgets
