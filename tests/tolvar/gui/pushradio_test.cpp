// The push-button row and the tab bar through injected events, and what they draw.
#include "tolvar/gui/pushradio.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <type_traits>

#include "vexel/pbrwidgets/widget_testkit.h"

namespace tolvar::gui {
namespace {

using vexel::createObject;
using vexel::client::BoolParameter;
using vexel::client::IntegerParameter;
using vexel::gui::MouseState;

using vexel::pbrwidgets::testkit::Maps;
using vexel::pbrwidgets::testkit::ParamHost;
using vexel::pbrwidgets::testkit::WidgetGUI;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Param converts implicitly from the typed parameter pointers that the rows below pass in, so a
// wrong type is refused while compiling. A pointer already widened to Parameter* gets past this
// check; the death test at the end covers that case.
static_assert(!std::is_constructible_v<UIPushRadio::Param, vexel::client::LinearFloatParameter*>,
              "a push-button row on a float parameter must not compile");

// The row at (20, 20), 100 x 20, cut into buttons 20 wide with 5 between them.
constexpr IntRect kRow{20, 20, 120, 40};
// Relative to the row's corner, not to the window. The four buttons end at 95, so the last 5 of
// the row's 100 pixels belong to no button.
constexpr IntRect kButtons[] = {{0, 0, 20, 20}, {25, 0, 45, 20}, {50, 0, 70, 20}, {75, 0, 95, 20}};
// Window x of a button's centre: the row's 20, the button's left edge and half its width. Button 2
// gives 20 + 50 + 10 = 80. Direct calls to the row's handlers take row-relative points instead and
// must not use this.
int32_t buttonX(int32_t i) { return 20 + kButtons[i].x0 + 10; }

// Parameters get their host numbers in the order a test adds them, so the first one added is "host
// ... 0" in the expected messages. Swapping two add calls changes those texts.
struct RowRig : ::testing::Test {
  ParamHost params;
  WidgetGUI gui;
  UIPushRadio* row = nullptr;
  template <typename R = UIPushRadio>
  R* build(UIPushRadio::Param p, BoolParameter* enable = nullptr, int32_t buttons = 4) {
    auto* r = createObject<R>(&gui.uiContext(), p, enable);
    row = gui.place(r, kRow);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and this
    // function returns a pointer.
    EXPECT_TRUE(row->setButtonRects(buttons, kButtons));
    gui.open();
    // Empties the message log, so that a test's first take() holds only what the test itself
    // caused.
    params.take();
    return r;
  }
  void click(int32_t button, bool alt = false) { gui.click(buttonX(button), 30, 0, alt); }
};

TEST_F(RowRig, ClicksSelectTheirButtonAndTwoUsableButtonsToggle) {
  IntegerParameter* i = params.addInteger(0, 2, 0);
  // Three values need three rectangles, so the third is handed over empty instead of being left
  // out.
  const IntRect twoUsable[] = {kButtons[0], kButtons[1], {}};  // an empty third ends the usable ones
  row = gui.place(createObject<UIPushRadio>(&gui.uiContext(), i), kRow);
  ASSERT_TRUE(row->setButtonRects(3, twoUsable));
  EXPECT_EQ(row->usableButtons(), 2);
  gui.open();
  click(1);
  EXPECT_EQ(i->value(), 1);
  click(1);  // the selected one of two: the other
  EXPECT_EQ(i->value(), 0);
  // With the toggle off, a click on the selected button 0 leaves the value at 0 instead of going
  // to the other one.
  row->toggleWhenTwo = false;
  click(0);
  EXPECT_EQ(i->value(), 0);
  params.take();
  click(2);  // the empty button is never hit
  EXPECT_THAT(params.take(), IsEmpty());
}

TEST_F(RowRig, ThreeUsableButtonsWriteTheSelectedOneAgainAndAltSetsTheDefault) {
  // The range starts at 3, so button index and value differ: button 2 stands for 5, which the host
  // sees as the normalized value 1.
  IntegerParameter* i = params.addInteger(3, 5, 4);
  build(i, nullptr, 3);
  EXPECT_EQ(row->valueCount(), 3);
  click(2);
  EXPECT_EQ(i->value(), 5);
  params.take();
  click(2);
  EXPECT_THAT(params.take(), ElementsAre("host begin 0", "host automate 0 1", "host end 0"));
  // Alt ignores which button was hit as far as the value goes: button 0 stands for 3, yet the
  // default 4 is set. lastIndex() still reports the button clicked.
  click(0, true);
  EXPECT_EQ(i->value(), 4);
  EXPECT_EQ(row->lastIndex(), 0);
}

TEST_F(RowRig, ABoolRowAndClicksOutsideEveryButton) {
  BoolParameter* b = params.addBool(false);
  BoolParameter* enable = params.addBool(false);
  build(b, enable, 4);
  EXPECT_EQ(row->valueCount(), 2);
  row->forceValuesOnClick = true;
  // Row-relative x 22 lies in the gap between button 0, ending at 20, and button 1, starting at
  // 25.
  EXPECT_EQ(row->onMouseClick(22, 5, 0, false, MouseState{}), vexel::gui::ClickResult::notHandled);
  // x 60 is inside the third rectangle, but a bool has two values, so that button stands for
  // nothing. A click that is not handled must not force the enable parameter either, which the
  // next two checks show.
  EXPECT_EQ(row->onMouseClick(60, 5, 0, false, MouseState{}), vexel::gui::ClickResult::notHandled);  // beyond the values
  EXPECT_FALSE(enable->value());
  EXPECT_THAT(params.take(), IsEmpty());
}

TEST_F(RowRig, ForcedValuesComeBeforeAndAfterTheClick) {
  IntegerParameter* i = params.addInteger(0, 3, 0);
  BoolParameter* enable = params.addBool(false);
  build(i, enable);
  row->forceValuesOnClick = true;
  // The move comes before take() and the press is sent apart from the release, so the log holds
  // the messages of the press alone.
  gui.move(buttonX(2), 30);
  params.take();
  gui.press();
  // The enable parameter's whole edit closes before the row's own begins, so the host sees the
  // section switched on first. Button 2 of the range 0 to 3 is 2/3, printed as 0.666667.
  EXPECT_THAT(params.take(), ElementsAre("host begin 1", "host automate 1 1", "host end 1", "host begin 0",
                                         "host automate 0 0.666667", "host end 0"));
  gui.release();
  EXPECT_TRUE(row->condition().isTrue());
  // The condition false again: the click forces before, and after forces nothing more.
  IntegerParameter* other = params.addInteger(0, 3, 0);
  // enable is still on from the first click, so only the new requirement, other equal to 2, makes
  // the condition false here.
  row->addCondition(other, 2);
  other->setFromGUI(1);
  params.take();
  click(1);
  EXPECT_EQ(other->value(), 2);
  EXPECT_EQ(i->value(), 1);
}

TEST_F(RowRig, TheWheelStepsThroughTheButtonValuesAndWraps) {
  IntegerParameter* i = params.addInteger(0, 2, 0);
  build(i, nullptr, 3);
  // Button 0 stands for 0, button 1 for 2 and button 2 for 1, so stepping by button and stepping
  // by value give different results.
  const int32_t order[] = {0, 2, 1};
  row->setButtonValues(3, order);
  struct Case {
    int32_t from, notches, to;
  };
  // A positive notch goes to the previous button and a negative one to the next. From value 2 at
  // button 1, +1 reaches button 0 with value 0, and -1 reaches button 2 with value 1. The third
  // and fourth cases wrap round the two ends, and zero notches keep the value.
  const Case cases[] = {{2, 1, 0}, {2, -1, 1}, {1, -1, 0}, {0, 1, 1}, {1, 0, 1}};
  for (const Case& c : cases) {
    i->setFromGUI(c.from);
    EXPECT_TRUE(gui.wheel(buttonX(0), 30, c.notches));
    EXPECT_EQ(i->value(), c.to) << c.from << " " << c.notches;
  }
}

TEST_F(RowRig, WithoutButtonValuesTheWheelChangesNothing) {
  IntegerParameter* i = params.addInteger(0, 3, 2);
  build(i);
  params.take();
  // The wheel event still counts as handled, although neither the value changes nor a message
  // reaches the host.
  EXPECT_TRUE(row->onMouseWheel(0, 0, 0, -1, MouseState{}));
  EXPECT_EQ(i->value(), 2);
  EXPECT_THAT(params.take(), IsEmpty());
}

TEST_F(RowRig, FewerRectanglesThanValuesAreRefused) {
  IntegerParameter* i = params.addInteger(0, 3, 0);
  row = gui.place(createObject<UIPushRadio>(&gui.uiContext(), i), kRow);
  // Four values and two rectangles: the call fails and leaves no rectangles behind, so the click
  // below finds nothing to hit. build() is not used because it expects the rectangles to be
  // accepted.
  EXPECT_FALSE(row->setButtonRects(2, kButtons));
  EXPECT_TRUE(row->clippedRects().empty());
  EXPECT_EQ(row->onMouseClick(5, 5, 0, false, MouseState{}), vexel::gui::ClickResult::notHandled);
}

TEST_F(RowRig, TheSelectedButtonSinksAndGlows) {
  IntegerParameter* i = params.addInteger(0, 3, 1);
  BoolParameter* enable = params.addBool(true);
  build(i, enable);
  // The pressed look is animated, so the drawing has to wait until the animation has run to its
  // end.
  ASSERT_TRUE(gui.settle());
  EXPECT_GT(row->buttonAnimation(1), 0.99f);
  EXPECT_EQ(row->buttonAnimation(0), 0.0f);
  Maps maps(100, 20);
  for (int32_t x = 0; x < 100; ++x)
    for (int32_t y = 0; y < 20; ++y) {
      maps.depth.at(x, y) = 50000;
      maps.diffuse.at(x, y) = {50, 60, 70, 5};
    }
  // Sinking by about 40000 from 100 would fall below zero, so the result is held at 0.
  maps.depth.at(30, 10) = 100;  // a low spot: pressing must not wrap it round to the top
  gui.uiContext().setHovered(row);
  // Row-relative x 60 is in button 2, which makes the hovered button a different one from the
  // selected button 1.
  row->updateHoveredButton(60, 10);
  maps.draw(*row, {0, 0, 100, 20});
  EXPECT_EQ(maps.diffuse.at(30, 5), (RGBA8{50, 60, 70, 60}));  // selected, enabled
  EXPECT_EQ(maps.diffuse.at(60, 5), (RGBA8{50, 60, 70, 20}));  // hovered
  EXPECT_EQ(maps.diffuse.at(10, 5), (RGBA8{50, 60, 70, 5}));   // neither
  EXPECT_EQ(maps.diffuse.at(22, 5), (RGBA8{50, 60, 70, 5}));   // between buttons
  // Measured one pixel beside the low spot. The animation may stop just short of 1, so the
  // expected depth is computed from its actual value: at exactly 1 it would be 10000.
  EXPECT_NEAR(maps.depth.at(31, 10), 50000 - 40000 * row->buttonAnimation(1), 1.0);
  EXPECT_EQ(maps.depth.at(30, 10), 0);
  EXPECT_EQ(maps.depth.at(10, 10), 50000);

  // Disabled: the selected button shows emissiveSelectedWhenFalse, or nothing when it is 0;
  // the hovered one lights only with forceValuesOnClick.
  enable->setFromGUI(false);
  // New maps, because the first ones already carry the emissive values 60 and 20 from the enabled
  // drawing.
  Maps off(100, 20);
  off.draw(*row, {0, 0, 100, 20});
  EXPECT_EQ(off.diffuse.at(30, 5).a, 0);
  EXPECT_EQ(off.diffuse.at(60, 5).a, 0);
  row->emissiveSelectedWhenFalse = 9;
  row->forceValuesOnClick = true;
  off.draw(*row, {0, 0, 100, 20});
  EXPECT_EQ(off.diffuse.at(30, 5).a, 9);
  EXPECT_EQ(off.diffuse.at(60, 5).a, 20);
  gui.uiContext().setHovered(nullptr);
}

TEST_F(RowRig, TabsFollowClicksOnly) {
  IntegerParameter* i = params.addInteger(0, 2, 0);
  auto* bar = createObject<UITabBar>(&gui.uiContext(), i);
  row = gui.place(bar, kRow);
  ASSERT_TRUE(row->setButtonRects(3, kButtons));
  // Without button values the wheel changes nothing, and the wheel step below would then prove
  // nothing about the tabs.
  const int32_t order[] = {0, 1, 2};
  row->setButtonValues(3, order);
  auto* first = gui.place(createObject<vexel::gui::UIElement>(&gui.uiContext(), 2u), {0, 100, 10, 110});
  auto* second = gui.place(createObject<vexel::gui::UIElement>(&gui.uiContext(), 2u), {20, 100, 30, 110});
  bar->addTab(first, 0);
  bar->addTab(second, 1);
  EXPECT_TRUE(first->isVisible());  // tab 0 starts shown
  EXPECT_FALSE(second->isVisible());
  gui.open();
  click(1);
  EXPECT_FALSE(first->isVisible());
  EXPECT_TRUE(second->isVisible());
  gui.wheel(buttonX(0), 30, -1);  // the wheel and the host change the value, not the tab
  i->setFromHost(0.0);
  EXPECT_EQ(i->value(), 0);
  EXPECT_TRUE(second->isVisible());
  // Button 2 has no tab added for it, so choosing it hides both elements.
  click(2);
  EXPECT_FALSE(first->isVisible());
  EXPECT_FALSE(second->isVisible());
}

// The pointer's static type is the base Parameter, so this compiles and the type can only be
// checked while the program runs. EXPECT_DEATH runs the construction in a child process, so the
// trap does not end the test program.
TEST(PushRadioDeath, AnErasedFloatParameterTrapsAtConstruction) {
  ParamHost params;
  WidgetGUI gui;
  Parameter* erased = params.addFloat();
  EXPECT_DEATH(createObject<UIPushRadio>(&gui.uiContext(), UIPushRadio::Param(erased)), "");
}

}  // namespace
}  // namespace tolvar::gui
