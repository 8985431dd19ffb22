// The clickable value: every click writes its value, clamped, as one gesture; the dot.
#include "tolvar/gui/clickablevalue.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <type_traits>

#include "controls_testkit.h"

namespace tolvar::gui {
namespace {

using testkit::NamedParams;
using vexel::createObject;
using vexel::client::LinearFloatParameter;
using vexel::pbrwidgets::testkit::Maps;
using vexel::pbrwidgets::testkit::WidgetGUI;
using ::testing::ElementsAre;

// Places UIClickableValue elements over one size parameter, clicks them, and compares the stored
// value with the calls the recording host logged. The drawing tests skip the pointer and draw an
// 11 x 11 element straight into Maps, reading single pixels. params.take() empties the log as it
// returns it, so each check sees only what happened since the last one.
static_assert(!std::is_convertible_v<int32_t, DotShape>, "the dot shape is one of its enumerators");

struct ValueRig : ::testing::Test {
  NamedParams params;
  WidgetGUI gui;
  LinearFloatParameter* size = params.make<LinearFloatParameter>("Room Size", "m", 20.0, 150.0, 55.0);
};

TEST_F(ValueRig, EveryClickWritesAndReportsItsValueClampedToTheRange) {
  struct Case {
    float value;
    double stored;
    const char* automate;
  } cases[] = {{30.8f, double(30.8f), "host automate 100 0.0830769"},
               {30.8f, double(30.8f), "host automate 100 0.0830769"},  // already held: told again
               {500.0f, 150.0, "host automate 100 1"},
               {-3.0f, 20.0, "host automate 100 0"}};
  int32_t x = 10;
  // The elements are 10 wide and start 20 apart, at 10, 30, 50 and 70, so the second loop, from 15
  // in the same steps, hits each one at its centre.
  for (const Case& c : cases) {
    gui.place(createObject<UIClickableValue>(&gui.uiContext(), size, c.value), {x, 10, x + 10, 20});
    x += 20;
  }
  gui.open();
  params.take();
  x = 15;
  for (const Case& c : cases) {
    gui.click(x, 15);
    x += 20;
    EXPECT_DOUBLE_EQ(size->value(), c.stored) << c.value;
    EXPECT_THAT(params.take(), ElementsAre("host begin 100", c.automate, "host end 100")) << c.value;
  }
  // Other buttons and modifiers do the same.
  gui.move(15, 15);
  // The last case left 20 in the parameter, so reading 30.8 afterwards shows that the right button
  // wrote it.
  gui.headless().mouseDown(vexel::gui::MouseButton::right, vexel::window::MouseKeyFlags::right, true);
  gui.headless().mouseUp(vexel::gui::MouseButton::right);
  EXPECT_DOUBLE_EQ(size->value(), double(30.8f));
}

// An 11 x 11 element: the dot's centre is pixel (5, 5).
TEST_F(ValueRig, TheDiscIsSolidToOnePixelInsideItsRadiusAndFadesToNothingAtIt) {
  auto* dot = gui.place(createObject<UIClickableValue>(&gui.uiContext(), size, 55.0f), {0, 0, 11, 11});
  dot->colorIdle = {200, 100, 50, 255};
  Maps maps(11);
  maps.draw(*dot, {0, 0, 11, 11});
  // The values fit a radius of 3 with a fade in squared distance. Pixel (7, 7) lies at 4 + 4 = 8,
  // between 2 * 2 = 4 and 3 * 3 = 9, so its share is (9 - 8) / (9 - 4) = 1/5, and 255 / 5 = 51.
  struct Case {
    int32_t x, y;
    uint8_t alpha;  // of the blend over zero: the colour's share
  } cases[] = {{5, 5, 255}, {7, 5, 255}, {7, 7, 51}, {8, 5, 0}, {5, 2, 0}};
  for (const Case& c : cases) {
    const RGBA8 p = maps.diffuse.at(c.x, c.y);
    EXPECT_EQ(p.a, c.alpha) << c.x << "," << c.y;
    EXPECT_EQ(p.r, uint8_t(200 * c.alpha / 255)) << c.x << "," << c.y;
  }
  EXPECT_EQ(maps.depth.at(5, 5), 0);
  EXPECT_EQ(maps.material.at(5, 5), (RGBA8{0, 0, 0, 0}));
}

TEST_F(ValueRig, TheSquareCoversTwiceTheRadiusAndOnlyWhenHoveredHidesTheIdleDot) {
  auto* dot = gui.place(createObject<UIClickableValue>(&gui.uiContext(), size, 55.0f), {0, 0, 11, 11});
  dot->dotShape = DotShape::square;
  dot->colorIdle = {255, 255, 255, 255};
  dot->colorHovered = {0, 255, 0, 150};
  Maps idle(11);
  idle.draw(*dot, {0, 0, 11, 11});
  // This corner is as far from the centre as (7, 7), where the disc had only alpha 51, so full
  // alpha here tells the square from the disc.
  EXPECT_EQ(idle.diffuse.at(3, 3), (RGBA8{255, 255, 255, 255}));  // (2, 2) - (8, 8)
  EXPECT_EQ(idle.diffuse.at(7, 7), (RGBA8{255, 255, 255, 255}));
  EXPECT_EQ(idle.diffuse.at(1, 5), (RGBA8{0, 0, 0, 0}));

  dot->onlyWhenHovered = true;
  Maps hidden(11);
  hidden.draw(*dot, {0, 0, 11, 11});
  EXPECT_EQ(hidden.diffuse.at(5, 5), (RGBA8{0, 0, 0, 0}));
  gui.uiContext().setHovered(dot);
  Maps hovered(11);
  hovered.draw(*dot, {0, 0, 11, 11});
  // The colour's own alpha is stored as it is: green stays 255 and is not scaled by 150.
  EXPECT_EQ(hovered.diffuse.at(5, 5), (RGBA8{0, 255, 0, 150}));
}

}  // namespace
}  // namespace tolvar::gui
