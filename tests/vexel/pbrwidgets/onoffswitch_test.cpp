// The rocker switch: toggling through injected events, its emission and depth ramp.
#include "vexel/pbrwidgets/onoffswitch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <type_traits>

#include "widget_testkit.h"

namespace vexel::pbrwidgets {
namespace {

using testkit::Maps;
using testkit::ParamHost;
using testkit::WidgetGUI;
using ::testing::ElementsAre;
namespace Keys = window::MouseKeyFlags;

static_assert(!std::is_constructible_v<UIOnOffSwitch::Param, client::LinearFloatParameter*>,
              "a switch on a float parameter must not compile");

constexpr IntRect kRect{20, 20, 40, 60};  // 20 x 40, face rows 4 .. 36 of the element

struct SwitchRig : ::testing::Test {
  ParamHost params;
  WidgetGUI gui;
  UIOnOffSwitch* sw = nullptr;
  void build(UIOnOffSwitch::Param p) {
    sw = gui.place(createObject<UIOnOffSwitch>(&gui.uiContext(), p), kRect);
    gui.open();
    params.take();
  }
};

TEST_F(SwitchRig, ABoolToggles) {
  BoolParameter* b = params.addBool(false);
  build(b);
  gui.move(30, 40);
  params.take();
  gui.press();
  EXPECT_THAT(params.take(), ElementsAre("host begin 0", "host automate 0 1"));
  EXPECT_TRUE(b->value());
  gui.release();
  EXPECT_THAT(params.take(), ElementsAre("host end 0"));
  gui.click(30, 40);
  EXPECT_FALSE(b->value());
  EXPECT_TRUE(gui.wheel(30, 40, -3));  // any wheel movement toggles once
  EXPECT_TRUE(b->value());
  gui.click(30, 40, 0, true);  // alt: the default
  EXPECT_FALSE(b->value());
  // A double click is two clicks: the second press arrives as the double click and toggles again.
  gui.click(30, 40);
  gui.headless().doubleClick(gui::MouseButton::left, Keys::left);
  gui.release();
  EXPECT_FALSE(b->value());
}

TEST_F(SwitchRig, IntegersToggleThroughZeroAndOneClampedToTheirRange) {
  struct Case {
    int32_t min, max, start;
    std::vector<int32_t> after;  // values after successive clicks
  };
  const Case cases[] = {{0, 3, 2, {0, 1, 0}}, {2, 5, 2, {2, 2}}, {2, 5, 4, {2, 2}}};
  for (const Case& c : cases) {
    ParamHost host;
    WidgetGUI g;
    IntegerParameter* i = host.addInteger(c.min, c.max, c.start);
    g.place(createObject<UIOnOffSwitch>(&g.uiContext(), i), kRect);
    g.open();
    for (int32_t expected : c.after) {
      g.click(30, 40);
      EXPECT_EQ(i->value(), expected) << c.min << ".." << c.max << " from " << c.start;
    }
  }
}

TEST_F(SwitchRig, ASecondClickDuringTheFirstOnesDragIsNotHandled) {
  build(params.addBool(false));
  sw->onMouseClick(1, 1, 0, false, MouseState{});
  EXPECT_FALSE(sw->armed());
  EXPECT_EQ(sw->onMouseClick(1, 1, 1, false, MouseState{}), gui::ClickResult::notHandled);
  sw->onStopDrag();
  EXPECT_TRUE(sw->armed());
}

TEST_F(SwitchRig, TheLookFollowsTheParameterWhoeverChangedIt) {
  BoolParameter* b = params.addBool(false);
  build(b);
  b->setFromHost(1.0);
  ASSERT_TRUE(gui.settle());
  EXPECT_GT(sw->onAnimation(), 0.99f);
}

TEST(SwitchPixels, RampRowsAndEmission) {
  ParamHost params;
  WidgetGUI gui;
  BoolParameter* b = params.addBool(false);
  auto* sw = gui.place(createObject<UIOnOffSwitch>(&gui.uiContext(), b), {0, 0, 20, 40});
  Maps off(20, 40);
  off.draw(*sw, {0, 0, 20, 40});
  // Off: the top of the face raised to depthOn, sloping down to depthOff at the bottom.
  EXPECT_EQ(off.depth.at(10, 3), 0);  // the base outside the face
  EXPECT_EQ(off.depth.at(10, 4), 30000);
  EXPECT_EQ(off.depth.at(10, 20), 14999);
  EXPECT_EQ(off.depth.at(10, 35), 937);
  EXPECT_EQ(off.depth.at(10, 36), 0);
  EXPECT_EQ(off.diffuse.at(1, 10), (RGBA8{0, 0, 0, 0}));  // margin: untouched
  EXPECT_EQ(off.diffuse.at(10, 10), (RGBA8{230, 80, 43, 0}));
  EXPECT_EQ(off.material.at(10, 10), (RGBA8{192, 10, 128, 255}));

  b->setFromGUI(true);
  for (int32_t i = 0; i < 400; ++i) sw->onAnimate(0.015, 0.0);
  // Settled within 0.001 a step of on: a little below 1.
  const float a = sw->onAnimation();
  ASSERT_GT(a, 0.99f);
  Maps on(20, 40);
  on.draw(*sw, {0, 0, 20, 40});
  EXPECT_LE(on.depth.at(10, 4), 300);  // now the top is low and the bottom raised
  EXPECT_GE(on.depth.at(10, 35), 28500);
  EXPECT_EQ(on.diffuse.at(10, 10).a, uint8_t(200.0f * a));

  // Hovered glows 40 brighter, saturating; emission only leaves the colour alone.
  gui.uiContext().setHovered(sw);
  sw->diffuseOn.a = 230;
  sw->drawDiffuse = false;
  Maps hovered(20, 40);
  hovered.diffuse.at(10, 10) = {1, 2, 3, 4};
  hovered.draw(*sw, {0, 0, 20, 40});
  EXPECT_EQ(hovered.diffuse.at(10, 10), (RGBA8{1, 2, 3, 255}));
  gui.uiContext().setHovered(nullptr);
}

TEST(SwitchPixels, ASidewaysSwitchRampsAcrossItsColumns) {
  ParamHost params;
  WidgetGUI gui;
  auto* sw = gui.place(createObject<UIOnOffSwitch>(&gui.uiContext(), params.addBool(false)), {0, 0, 40, 20});
  sw->orientation = 1;
  Maps maps(40, 20);
  maps.draw(*sw, {0, 0, 40, 20});
  for (int32_t y : {2, 10, 17}) {
    EXPECT_EQ(maps.depth.at(4, y), 30000);
    EXPECT_EQ(maps.depth.at(20, y), 14999);
    EXPECT_EQ(maps.depth.at(35, y), 937);
  }
  EXPECT_EQ(maps.depth.at(20, 1), 0);
}

TEST(SwitchPixels, WideMarginsLeaveOnlyTheBase) {
  ParamHost params;
  WidgetGUI gui;
  auto* sw = gui.place(createObject<UIOnOffSwitch>(&gui.uiContext(), params.addBool(true)), {0, 0, 10, 10});
  sw->marginX = 0.5f;
  sw->depthBase = 1234;
  Maps maps(10);
  maps.draw(*sw, {0, 0, 10, 10});
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 10; ++x) {
      EXPECT_EQ(maps.depth.at(x, y), 1234);
      EXPECT_EQ(maps.diffuse.at(x, y), (RGBA8{0, 0, 0, 0}));
    }
}

}  // namespace
}  // namespace vexel::pbrwidgets
