// Film-strip widgets: the frame shown for a value, the knob's round hit area, drags that pin
// at an end, wheel steps, the switch's armed click and the lazy per-frame resampling.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include "vexel/core/object.h"
#include "vexel/flatwidgets/flatknob.h"
#include "vexel/flatwidgets/flatslider.h"
#include "vexel/flatwidgets/flatswitch.h"
#include "vexel/gui/pbr_testkit.h"
#include "vexel/pbrwidgets/widget_testkit.h"

namespace vexel::flatwidgets {
namespace {

using ::testing::ElementsAre;
using pbrwidgets::testkit::ParamHost;
using pbrwidgets::testkit::WidgetGUI;

// `frames` frames of w x h stacked top to bottom; frame i is opaque with red = i, and each
// frame carries a light diagonal so that resampling shows.
void makeStrip(OwnedImage<RGBA8>& strip, int32_t w, int32_t h, int32_t frames) {
  strip.setSize(w, h * frames);
  for (int32_t i = 0; i < frames; ++i)
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        strip.at(x, i * h + y) = x == y ? RGBA8{250, 250, 250, 255} : RGBA8{uint8_t(i), 40, 90, 255};
}

// The widget's raw drawing of its whole area onto a black picture: the red of pixel (w - 1, 0).
int32_t shownFrame(gui::UIElement& e) {
  OwnedImage<RGBA8> picture;
  picture.setSize(e.width(), e.height());
  for (int32_t y = 0; y < picture.height; ++y)
    for (int32_t x = 0; x < picture.width; ++x) picture.at(x, y) = {0, 0, 0, 0};
  const IntRect whole{0, 0, e.width(), e.height()};
  e.drawRaw(picture.view(), 1, &whole);
  return picture.at(e.width() - 1, 0).r;
}

class Strips : public ::testing::Test {
 protected:
  void SetUp() override { makeStrip(strip, 10, 10, 61); }
  template <typename W, typename P>
  W* place(P* p, const IntRect& r, int32_t frames = 61) {
    return gui.place(createObject<W>(&gui.uiContext(), p, &strip, frames), r);
  }
  ParamHost params;
  WidgetGUI gui;
  OwnedImage<RGBA8> strip;
};

TEST_F(Strips, ValuesPickTheirFrameAndOnlyShownFramesAreResampled) {
  auto* ps = params.addFloat();
  auto* pk = params.addFloat();
  auto* slider = place<UIFilmstripSlider>(ps, {0, 0, 10, 10});
  auto* knob = place<UIFilmstripKnob>(pk, {20, 0, 30, 10});
  for (auto [value, frame] : {std::pair{0.5, 30}, {1.0, 60}, {0.0, 0}, {0.009, 1}, {0.008, 0}}) {
    ps->setFromGUINormalized(value);
    pk->setFromGUINormalized(value);
    EXPECT_EQ(shownFrame(*slider), frame) << value;
    EXPECT_EQ(shownFrame(*knob), frame) << value;
    EXPECT_EQ(knob->currentFrame(), frame);
  }
  int32_t ready = 0;
  for (int32_t i = 0; i < 61; ++i) ready += slider->strip().isReady(i);
  EXPECT_EQ(ready, 4);
  // A new size marks every frame stale.
  slider->setPosition({0, 0, 20, 20});
  EXPECT_FALSE(slider->strip().isReady(0));
  EXPECT_EQ(slider->strip().frameHeight(), 20);
}

TEST_F(Strips, AStripWithoutFramesIsRefused) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto* p = params.addFloat();
  EXPECT_DEATH(UIFilmstripSlider(&gui.uiContext(), p, &strip, 0), "");
  EXPECT_DEATH(UIFilmstripKnob(&gui.uiContext(), p, &strip, 0), "");
}

TEST_F(Strips, AnIntegerKnobMovesOneValuePerNotch) {
  auto* p = params.addInteger(0, 4, 0);
  place<UIFilmstripKnob>(p, {0, 0, 40, 40}, 5);
  gui.open();
  params.take();
  for (int32_t expected : {1, 2, 3, 4, 4}) {
    EXPECT_TRUE(gui.wheel(20, 20, 1));
    EXPECT_EQ(p->value(), expected);
  }
  EXPECT_TRUE(gui.wheel(20, 20, -1));
  EXPECT_EQ(p->value(), 3);
  auto log = params.take();
  EXPECT_EQ(log.front(), "host begin 0");
  EXPECT_EQ(log.back(), "host end 0");
}

TEST_F(Strips, AWideKnobIsHitOnlyInsideItsCentredCircle) {
  auto* p = params.addFloat();
  auto* k = place<UIFilmstripKnob>(p, {0, 0, 60, 20});
  // Side 20, square from x 20 to 40, centre (29.5, 9.5), radius 10.
  struct Case {
    int32_t x, y;
    int32_t result;
  } cases[] = {{30, 10, gui::ClickResult::startDrag}, {21, 10, gui::ClickResult::startDrag},
               {19, 10, gui::ClickResult::notHandled}, {5, 10, gui::ClickResult::notHandled},
               {21, 1, gui::ClickResult::notHandled},  {38, 9, gui::ClickResult::startDrag}};
  for (const Case& c : cases) EXPECT_EQ(k->onMouseClick(c.x, c.y, 0, false, {}), c.result) << c.x << "," << c.y;
}

TEST_F(Strips, ADragPinnedAtZeroIgnoresMotionUntilThePointerComesBack) {
  auto* p = params.addFloat(0.0, 1.0, 0.1);
  p->setFromGUINormalized(0.1);
  auto* s = place<UIFilmstripSlider>(p, {0, 0, 10, 100});
  s->dragSensitivity = 1.0f;
  gui.open();
  gui.move(5, 50);
  gui.press();
  gui.move(5, 70);  // 0.1 - 0.2: pinned at 0 at y 70
  EXPECT_EQ(p->getNormalized(), 0.0);
  gui.move(5, 90);
  gui.move(5, 80);  // still below the pin point
  EXPECT_EQ(p->getNormalized(), 0.0);
  gui.move(5, 65);  // above it again: 5 pixels up from where the drag went on
  EXPECT_NEAR(p->getNormalized(), 0.15, 1e-6);
  gui.move(5, 95);
  EXPECT_EQ(p->getNormalized(), 0.0);
  gui.release();
  // The next drag starts without the old pin point.
  gui.move(5, 96);
  gui.press();
  gui.move(5, 86);
  EXPECT_NEAR(p->getNormalized(), 0.1, 1e-6);
  gui.release();
}

TEST_F(Strips, ASidewaysSliderGrowsToTheRightAndAltResets) {
  auto* p = params.addFloat(0.0, 1.0, 0.25);
  p->setFromGUINormalized(0.5);
  auto* s = place<UIFilmstripSlider>(p, {0, 0, 100, 10});
  s->horizontal = 1;
  s->dragSensitivity = 1.0f;
  gui.open();
  gui.move(50, 5);
  gui.press();
  gui.move(60, 5);
  EXPECT_NEAR(p->getNormalized(), 0.6, 1e-6);
  gui.release();
  params.take();
  gui.click(50, 5, 0, true);
  EXPECT_EQ(p->getNormalized(), 0.25);
  EXPECT_THAT(params.take(), ElementsAre("host begin 0", "host automate 0 0.25", "host end 0", "host begin 0",
                                         "host end 0"));
}

TEST_F(Strips, TheSwitchTakesItsDefaultOnAltAndWaitsForTheDragToEnd) {
  OwnedImage<RGBA8> on, off;
  makeStrip(on, 10, 10, 1);
  makeStrip(off, 10, 10, 1);
  on.at(9, 0) = {200, 0, 0, 255};
  auto* p = params.addBool(false);
  auto* sw = gui.place(createObject<UIImageSwitch>(&gui.uiContext(), p, &on, &off), {0, 0, 10, 10});
  EXPECT_EQ(shownFrame(*sw), 0);
  gui.open();
  gui.move(5, 5);
  params.take();
  gui.press(0, true);  // already at the default: set and reported all the same
  EXPECT_THAT(params.take(), ElementsAre("host begin 0", "host automate 0 0"));
  EXPECT_FALSE(sw->armed());
  EXPECT_EQ(sw->onMouseClick(5, 5, 0, false, {}), gui::ClickResult::notHandled);
  gui.release();
  EXPECT_THAT(params.take(), ElementsAre("host end 0"));
  gui.click(5, 5);
  EXPECT_TRUE(p->value());
  EXPECT_EQ(shownFrame(*sw), 200);
}

// Strips resampled to elements of other sizes, blended over the raw layer by their alpha.
TEST_F(Strips, TheSheetMatchesItsGoldenPicture) {
  OwnedImage<RGBA8> round;
  round.setSize(24, 24 * 9);
  for (int32_t i = 0; i < 9; ++i)
    for (int32_t y = 0; y < 24; ++y)
      for (int32_t x = 0; x < 24; ++x) {
        const float dx = float(x) - 11.5f, dy = float(y) - 11.5f, d = std::sqrt(dx * dx + dy * dy);
        const float a = std::atan2(dx, -dy) / 3.14159265f * 4.0f + 4.0f;  // 0..8 from the top, clockwise
        const bool pointer = d < 10.0f && std::fabs(a - float(i)) < 0.35f;
        const uint8_t alpha = d < 11.0f ? 255 : d < 12.0f ? uint8_t(255.0f * (12.0f - d)) : 0;
        round.at(x, i * 24 + y) = pointer ? RGBA8{255, 200, 60, alpha} : RGBA8{70, 90, 120, alpha};
      }
  auto* k1 = params.addFloat();
  k1->setFromGUINormalized(0.25);
  auto* k2 = params.addInteger(0, 8, 6);
  gui.place(createObject<UIFilmstripKnob>(&gui.uiContext(), k1, &round, 9), {10, 10, 58, 58});
  gui.place(createObject<UIFilmstripKnob>(&gui.uiContext(), k2, &round, 9), {70, 20, 94, 44});
  auto* s = params.addFloat();
  s->setFromGUINormalized(0.75);
  gui.place(createObject<UIFilmstripSlider>(&gui.uiContext(), s, &strip, 61), {110, 10, 140, 70});
  OwnedImage<RGBA8> on, off;
  makeStrip(on, 16, 8, 1);
  makeStrip(off, 16, 8, 1);
  for (int32_t x = 0; x < 16; ++x) on.at(x, 4) = {255, 255, 0, 128};
  gui.place(createObject<UIImageSwitch>(&gui.uiContext(), params.addBool(true), &on, &off), {150, 10, 182, 26});
  gui.place(createObject<UIImageSwitch>(&gui.uiContext(), params.addBool(false), &on, &off), {150, 30, 182, 46});
  gui.open();
  ASSERT_TRUE(gui.settle());
  OwnedImage<RGBA8> screen;
  gui.screen(screen);
  gui::testing::expectMatchesGolden(screen.view(), "filmstrip_sheet.png");
}

}  // namespace
}  // namespace vexel::flatwidgets
