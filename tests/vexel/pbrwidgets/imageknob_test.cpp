// The image knob: upright frames are drawn as they are, turned frames follow the value, a
// wide knob keeps the whole width of its frames, and the three-frame strip blends
// premultiplied with the emission of its look.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>

#include "vexel/core/object.h"
#include "vexel/pbrwidgets/imageknob.h"
#include "vexel/pbrwidgets/widget_testkit.h"

namespace vexel::pbrwidgets {
namespace {

using testkit::Maps;
using testkit::ParamHost;
using testkit::WidgetGUI;

// An RGBA8 five-frame strip of side n: full coverage, a base colour whose red is the column
// and green the row, depth grey 100, material (1, 2, 3, 4).
void fiveFrames(KnobImage& k, int32_t n) {
  tinct::TinctImage& im = k.image;
  im.width = 5 * n;
  im.height = n;
  im.pitch = 4 * 5 * n;
  im.type = tinct::PixelType::rgba8;
  im.allocation = std::malloc(size_t(im.pitch) * size_t(n));
  im.data = static_cast<uint8_t*>(im.allocation);
  im.errorMessage = nullptr;
  for (int32_t y = 0; y < n; ++y)
    for (int32_t x = 0; x < n; ++x) {
      const uint8_t frames[5][4] = {
          {255, 0, 0, 255}, {uint8_t(x * 10), uint8_t(y * 10), 7, 20}, {100, 100, 100, 255}, {1, 2, 3, 4}, {}};
      for (int32_t f = 0; f < 5; ++f) std::memcpy(im.data + y * im.pitch + (f * n + x) * 4, frames[f], 4);
    }
  k.layoutKind = 0;
}

class ImageKnobRig : public ::testing::Test {
 protected:
  UIImageKnob* build(const IntRect& r) {
    knob = gui.place(createObject<UIImageKnob>(&gui.uiContext(), &strip, value), r);
    return knob;
  }
  ParamHost params;
  client::LinearFloatParameter* value = params.addFloat();  // 0.5 points up with the default angles
  WidgetGUI gui;
  KnobImage strip;
  UIImageKnob* knob = nullptr;
};

TEST_F(ImageKnobRig, UprightFramesAreDrawnAsTheyAre) {
  fiveFrames(strip, 16);
  build({0, 0, 16, 16});
  Maps maps(16);
  const IntRect whole{0, 0, 16, 16};
  knob->drawKnobBody(maps.diffuse.view(), maps.depth.view(), maps.material.view(), 1, &whole);
  EXPECT_EQ(maps.diffuse.at(3, 9), (RGBA8{30, 90, 7, 20}));
  EXPECT_EQ(maps.material.at(5, 5), (RGBA8{1, 2, 3, 4}));
  EXPECT_EQ(maps.depth.at(5, 5), 25700);
  // A quarter turn clockwise: what was left of the centre now lies above it.
  value->setFromGUINormalized(0.5 + 0.5 * (3.14159265 / 2) / (0.75 * 3.14159265));
  Maps turned(16);
  knob->drawKnobBody(turned.diffuse.view(), turned.depth.view(), turned.material.view(), 1, &whole);
  for (auto [x, y, fx, fy] : {std::array{8, 3, 3, 7}, std::array{12, 8, 8, 3}})
    for (int32_t c = 0; c < 2; ++c)
      EXPECT_NEAR((&turned.diffuse.at(x, y).r)[c], (&maps.diffuse.at(fx, fy).r)[c], 2) << x << "," << y;
}

TEST_F(ImageKnobRig, AWideKnobDrawsTheWholeWidthOfItsFrames) {
  fiveFrames(strip, 16);
  build({0, 0, 32, 16});
  Maps maps(32, 16);
  const IntRect whole{0, 0, 32, 16};
  knob->drawKnobBody(maps.diffuse.view(), maps.depth.view(), maps.material.view(), 1, &whole);
  // The frames are stretched to 32 x 16; the right half lies beyond the height.
  EXPECT_EQ(maps.material.at(24, 8), (RGBA8{1, 2, 3, 4}));
  EXPECT_EQ(maps.material.at(30, 8), (RGBA8{1, 2, 3, 4}));
}

TEST_F(ImageKnobRig, ThreeFramesBlendPremultipliedWithTheLooksEmission) {
  tinct::TinctImage& im = strip.image;
  const int32_t n = 8;
  im.width = 3 * n;
  im.height = n;
  im.pitch = 8 * 3 * n;
  im.type = tinct::PixelType::rgbap16;
  im.allocation = std::calloc(size_t(im.pitch) * size_t(n), 1);
  im.data = static_cast<uint8_t*>(im.allocation);
  im.errorMessage = nullptr;
  for (int32_t y = 0; y < n; ++y)
    for (int32_t x = 0; x < n; ++x) {
      const RGBA16 frames[3] = {{25700, 12850, 0, 65535}, {0, 30000, 0, 65535}, {257, 514, 771, 32896}};
      for (int32_t f = 0; f < 3; ++f) std::memcpy(im.data + y * im.pitch + (f * n + x) * 8, &frames[f], 8);
    }
  strip.layoutKind = 1;
  build({0, 0, 8, 8});
  knob->frameEmissiveIdle = 200;
  Maps maps(8);
  const IntRect whole{0, 0, 8, 8};
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) maps.material.at(x, y) = {255, 255, 255, 255}, maps.depth.at(x, y) = 1000;
  knob->drawKnobBody(maps.diffuse.view(), maps.depth.view(), maps.material.view(), 1, &whole);
  EXPECT_EQ(maps.diffuse.at(4, 4), (RGBA8{100, 50, 0, 200}));
  EXPECT_EQ(maps.depth.at(4, 4), 30000);
  // Half alpha (k = 128): the old 255 keeps floor(255 x 127 / 255) = 127, plus the sample.
  EXPECT_EQ(maps.material.at(4, 4), (RGBA8{128, 129, 130, 255}));
}

}  // namespace
}  // namespace vexel::pbrwidgets
