// The conditional knob: greyed looks, forced conditions, and a disabled knob that lets clicks
// through to the element below.
#include "tolvar/gui/condknob.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "vexel/gui/element_testkit.h"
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

// Tests UICondKnob with one bool parameter as its condition, which holds while that parameter is
// 1. build() lays the knob over a logging element and leaves the condition false, so a test starts
// from the greyed or disabled state and sets the parameter to leave it. Looks are read from maps
// of the knob's 48 x 48 size. Edits are checked through the host's log, and clicks that pass
// through are checked through the event log.
constexpr IntRect kRect{40, 40, 88, 88};

// The body form takes 24 off each channel here and so keeps its tint, while the trail form turns
// its colour into a single grey of 88.
TEST(CondKnobColours, GreyedFormsKeepTheirAlpha) {
  EXPECT_EQ(UICondKnob::greyedBody({233, 235, 236, 0}), (RGBA8{209, 211, 212, 0}));
  EXPECT_EQ(UICondKnob::greyedTrail({230, 80, 43, 192}), (RGBA8{88, 88, 88, 192}));
}

struct CondKnobRig : ::testing::Test {
  ParamHost params;
  WidgetGUI gui;
  vexel::gui::testkit::EventLog events;
  // Added before enable, so the host's log calls this parameter 0 and enable 1. Swapping the two
  // members would change the expected texts.
  vexel::client::LinearFloatParameter* value = params.addFloat();
  BoolParameter* enable = params.addBool(false);
  UICondKnob* knob = nullptr;

  void build(bool disabledWhenFalse) {
    // A logging element under the knob hears what the knob lets through.
    auto* below = createObject<vexel::gui::testkit::LoggingElement>(&gui.uiContext(), "below", &events);
    // Taking the focus makes a click that reaches this element log a focusEnter as well.
    below->clickResult = vexel::gui::ClickResult::handledTakeFocus;
    gui.place(below, {30, 30, 100, 100});
    knob = createObject<UICondKnob>(&gui.uiContext(), value);
    knob->setZOrder(1);
    gui.place(knob, kRect);
    knob->addEqualsCondition(enable, 1);
    if (disabledWhenFalse) knob->setDisabledWhenFalse();
    gui.open();
    // Drops what opening logged, so the tests see only their own gestures and events.
    params.take();
    events.clear();
  }
};

TEST_F(CondKnobRig, AFalseConditionGreysTheBodyAndTrailButNotTheLeds) {
  build(false);
  knob->showTrail = false;
  knob->ledCount = 0;
  Maps greyed(48);
  greyed.draw(*knob, {0, 0, 48, 48});
  EXPECT_EQ(greyed.diffuse.at(24, 24), (RGBA8{209, 211, 212, 0}));
  enable->setFromGUI(true);
  Maps normal(48);
  normal.draw(*knob, {0, 0, 48, 48});
  EXPECT_EQ(normal.diffuse.at(24, 24), (RGBA8{233, 235, 236, 0}));

  enable->setFromGUI(false);
  // A false condition still changes the look with this off: the body is then drawn in flat grey
  // 128 in place of its greyed colour.
  knob->greyWhenFalse = false;
  knob->ledCount = 1;
  knob->ledDiffuseIdle = {255, 0, 0, 40};
  Maps disabled(48);
  disabled.draw(*knob, {0, 0, 48, 48});
  EXPECT_EQ(disabled.diffuse.at(24, 30), (RGBA8{128, 128, 128, 0}));
  EXPECT_GT(disabled.diffuse.at(24, 9).r, 200);  // the pointer LED keeps its colour
  EXPECT_EQ(knob->bodyDiffuse, (RGBA8{233, 235, 236, 0}));  // the settings are untouched
}

TEST_F(CondKnobRig, EditingForcesItsConditionsAndTellsTheHost) {
  build(false);
  knob->forceValuesAfterEdit = true;
  gui.move(64, 64);
  params.take();
  gui.press();
  EXPECT_TRUE(enable->value());
  EXPECT_TRUE(knob->condition().isTrue());
  // The gesture of enable is complete before the knob's own begins, so the host never sees one
  // nested in the other. The knob's gesture has no end yet because the button is still down.
  EXPECT_THAT(params.take(), ElementsAre("host begin 1", "host automate 1 1", "host end 1", "host begin 0"));
  gui.release();
  EXPECT_TRUE(gui.takePBRDirty().size() > 0);

  // The wheel forces too, also when the knob did not change its value.
  enable->setFromGUI(false);
  value->setFromGUI(1.0);
  params.take();
  EXPECT_TRUE(gui.wheel(64, 64, 1));
  EXPECT_TRUE(enable->value());
  // A click outside the disc forces nothing.
  enable->setFromGUI(false);
  // The corner is about 34 pixels from the centre at (24, 24), beyond a disc that fits the knob's
  // 48 pixels.
  EXPECT_EQ(knob->onMouseClick(0, 0, 0, false, MouseState{}), vexel::gui::ClickResult::notHandled);
  EXPECT_FALSE(enable->value());
}

TEST_F(CondKnobRig, DisabledWhenFalseLetsTheClickThroughToTheElementBelow) {
  build(true);
  gui.click(64, 64);
  // The positions are the lower element's own: 64 - 30 = 34.
  EXPECT_THAT(events, ElementsAre("below enter", "below move 34,34", "below click 34,34", "below focusEnter"));
  EXPECT_EQ(gui.uiContext().dragged(), nullptr);
  events.clear();
  enable->setFromGUI(true);
  gui.click(64, 64);
  EXPECT_EQ(gui.uiContext().focused(), knob);
  EXPECT_THAT(params.take(), ::testing::Contains("host begin 0"));
}

}  // namespace
}  // namespace tolvar::gui
