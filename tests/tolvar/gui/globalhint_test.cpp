// The parameter hint line: what it shows for edits and hovers, its limits, its timing on
// the virtual clock, and its drawing.
#include "tolvar/gui/globalhint.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "controls_testkit.h"
#include "tolvar/gui/dropdown.h"
#include "tolvar/gui/xycontroller.h"

namespace tolvar::gui {
namespace {

using testkit::NamedParams;
using vexel::graphics::OwnedImage;
using vexel::createObject;
using vexel::client::EnumParameter;
using vexel::client::LinearFloatParameter;
using vexel::client::Parameter;
using vexel::pbrwidgets::testkit::WidgetGUI;

// Watches the text of UIGlobalHint while parameters are edited, hovered or automated. The hint
// listens to the parameters it was given: changes during an edit and, when showOnHover is set, the
// start of a hover replace its text. Its visibility and the end of messages advance only with
// onAnimate, called directly through animate() or by whole frames of the interface. A message
// temporarily covers the hint text. Most checks read the text; the others compare pixels or dirty
// rectangles.
std::string shownText(UIGlobalHint& h) { return std::string(h.shown().view()); }

struct HintRig : ::testing::Test {
  NamedParams params;
  WidgetGUI gui;
  LinearFloatParameter* feedback = params.make<LinearFloatParameter>("Feedback", "%", 0.0, 100.0, 40.0);
  LinearFloatParameter* mix = params.make<LinearFloatParameter>("Delay Mix", "%", 0.0, 100.0, 20.0);
  LinearFloatParameter* time = params.make<LinearFloatParameter>("Delay Time", "ms", 0.0, 1000.0, 250.0);
  UIGlobalHint* hint = nullptr;

  UIGlobalHint* build(std::vector<Parameter*> list = {}) {
    // The order given here is the index that showHover() takes, so 2 is the delay time.
    if (list.empty()) list = {feedback, mix, time};
    hint = gui.place(createObject<UIGlobalHint>(&gui.uiContext(), int32_t(list.size()), list.data(),
                                                &testkit::interfaceFont()),
                     {0, 137, 240, 160});
    hint->textOffsetY = 6.0f;
    return hint;
  }
  // One tick of the animation: the hint's visibility follows the text.
  void animate(double dt = 0.015) { hint->onAnimate(dt, 0.0); }
  // Pulling empties the list, so an empty result means that nothing was marked since the previous
  // call.
  std::vector<IntRect> takeRawDirty() {
    vexel::Vec<IntRect> rects;
    gui.uiContext().rawDirty().pullAll(rects);
    return {rects.begin(), rects.end()};
  }
};

TEST_F(HintRig, OverlappingEditsShowBothTheLatestChangeFirst) {
  build();
  feedback->beginParamEdit();
  mix->beginParamEdit();
  // Both edits are open, but only a parameter that has changed is shown, so the mix is missing
  // until its first change.
  feedback->setFromGUI(45.0);
  EXPECT_EQ(shownText(*hint), "Feedback = 45.00%");
  mix->setFromGUI(30.0);
  EXPECT_EQ(shownText(*hint), "Delay Mix = 30.00%   Feedback = 45.00%");
  mix->setFromGUI(31.0);
  EXPECT_EQ(shownText(*hint), "Delay Mix = 31.00%   Feedback = 45.00%");
  // A new change moves its parameter to the front and keeps the other, still open edit behind it.
  feedback->setFromGUI(46.0);
  EXPECT_EQ(shownText(*hint), "Feedback = 46.00%   Delay Mix = 31.00%");
  mix->endParamEdit();
  // The mix's edit has ended, so this next change builds the text without it.
  feedback->setFromGUI(47.0);
  EXPECT_EQ(shownText(*hint), "Feedback = 47.00%");
  feedback->endParamEdit();
}

TEST_F(HintRig, DraggingThePadShowsItsTwoParameters) {
  build();
  gui.place(createObject<UIXYController>(&gui.uiContext(), feedback, mix, nullptr), {20, 20, 121, 81});
  gui.open();
  gui.move(20 + 4, 20 + 4);
  gui.press();
  // The press alone sets both parameters. The point (4, 4) is the top left of the pad's travel,
  // which is 0 across and 100 up.
  EXPECT_EQ(shownText(*hint), "Feedback = 0.00%   Delay Mix = 100.00%");
  // With 4 pixels kept free on each side, the travel is 92 by 52 pixels. Moving 46 right gives
  // 50%, and 13 down takes a quarter off 100%.
  gui.move(20 + 4 + 46, 20 + 4 + 13);
  EXPECT_EQ(shownText(*hint), "Feedback = 50.00%   Delay Mix = 75.00%");
  gui.release();
}

// A control standing for two parameters hovers both: the later one first, as in the two-part
// edit form. A hover that has ended is not shown again beside the next one.
TEST_F(HintRig, TwoOpenHoversShowBothTheLaterFirst) {
  build();
  hint->showOnHover = true;
  struct Step {
    Parameter* param;
    bool begin;
    const char* shown;
  };
  // Ending a hover leaves the text alone; only the next beginning rebuilds it from the hovers
  // still open. That is why the time appears by itself once the other two have ended.
  const Step steps[] = {
      {feedback, true, "Feedback = 40.00%"},
      {mix, true, "Delay Mix = 20.00%   Feedback = 40.00%"},
      {mix, false, "Delay Mix = 20.00%   Feedback = 40.00%"},  // the text stays until it fades
      {feedback, false, "Delay Mix = 20.00%   Feedback = 40.00%"},
      {time, true, "Delay Time = 250.00ms"},
      {time, false, "Delay Time = 250.00ms"},
      {feedback, true, "Feedback = 40.00%"},
      {feedback, false, "Feedback = 40.00%"},
      {feedback, true, "Feedback = 40.00%"},  // the same parameter again: shown once
  };
  for (const Step& step : steps) {
    if (step.begin)
      step.param->beginParamHover();
    else
      step.param->endParamHover();
    EXPECT_EQ(shownText(*hint), step.shown) << step.param->name().chars << (step.begin ? " begin" : " end");
  }
}

TEST_F(HintRig, TheHostsAutomationAloneShowsNothing) {
  build();
  gui.open();
  // Opening marks areas of its own, which must not count as the hint's.
  takeRawDirty();
  feedback->setFromHost(0.25);
  animate();
  EXPECT_FALSE(hint->shown().visible);
  EXPECT_EQ(shownText(*hint), "");
  // A change outside an edit causes no repaint either.
  EXPECT_TRUE(takeRawDirty().empty());
}

// After a hover the hint stays while less than 4 s of the virtual clock have passed.
TEST_F(HintRig, HoveringAControlShowsItsParameterUntilFourSecondsHavePassed) {
  const char* waves[] = {"Sine", "Triangle", "Saw"};
  auto* wave = params.make<EnumParameter>("LFO Wave", waves, 3, 1);
  build({feedback, wave});
  hint->showOnHover = true;
  const std::string_view labels[] = {"Sine", "Triangle", "Saw"};
  gui.place(createObject<UIDropdown>(&gui.uiContext(), &testkit::interfaceFont(), wave, 3, labels),
            {20, 20, 100, 80});
  gui.open();
  const IntRect line = hint->position();
  OwnedImage<RGBA8> before, shown, faded;
  // Taken before the pointer moves, as the reference for the line without text.
  gui.screen(before);
  gui.move(40, 30);
  // Hovering the list shows its parameter without changing it.
  EXPECT_EQ(wave->value(), 1);
  EXPECT_EQ(shownText(*hint), "LFO Wave = Triangle");
  // A frame advances the clock by 15 ms: 260 frames make 3.9 s, and the 14 further ones add 0.21 s
  // and cross the limit.
  for (int32_t i = 0; i < 260; ++i) gui.frame();  // 3.9 s
  EXPECT_TRUE(hint->shown().visible);
  gui.screen(shown);
  for (int32_t i = 0; i < 14; ++i) gui.frame();  // 4.11 s
  EXPECT_FALSE(hint->shown().visible);
  gui.screen(faded);
  int32_t textPixels = 0, leftPixels = 0;
  // Only the hint's own rectangle is compared, so the hover look of the list elsewhere does not
  // count. After the fade, each pixel must be exactly as before.
  for (int32_t y = line.y0; y < line.y1; ++y)
    for (int32_t x = line.x0; x < line.x1; ++x) {
      textPixels += !(shown.at(x, y) == before.at(x, y));
      leftPixels += !(faded.at(x, y) == before.at(x, y));
    }
  EXPECT_GT(textPixels, 100);
  EXPECT_EQ(leftPixels, 0);
}

TEST_F(HintRig, TextsAreCutAt255BytesAndMessagesAt256) {
  const std::string longName(300, 'n');
  auto* named = params.make<LinearFloatParameter>(longName.c_str(), "dB", 0.0, 1.0, 0.5);
  build({named});
  // The name alone is longer than the limit, so the value and the label are cut off entirely.
  hint->showHover(0);
  EXPECT_EQ(shownText(*hint), longName.substr(0, 255));

  const std::string longMessage(300, 'm');
  hint->showMessage(longMessage, 1000);
  EXPECT_TRUE(hint->shown().isMessage);
  EXPECT_EQ(shownText(*hint), longMessage.substr(0, 256));
  // A message is its bytes, not a terminated string.
  const char bytes[] = {'a', 'b', 'c', 'd'};
  // The fourth byte is outside the given length and there is no terminator; reading past the
  // length would show it.
  hint->showMessage({bytes, 3}, 1000);
  EXPECT_EQ(shownText(*hint), "abc");
}

TEST_F(HintRig, AMessageReplacesTheHintUntilItsTimeRunsOutAndOfNoDurationShowsNothing) {
  build();
  takeRawDirty();
  // A duration of zero leaves nothing visible but still marks the line for redrawing.
  hint->showMessage("Preset saved", 0);
  EXPECT_FALSE(hint->shown().visible);
  EXPECT_FALSE(takeRawDirty().empty());

  // Put in place first, so there is a hint for the message to cover and to give way to.
  hint->showHover(2);
  hint->showMessage("Preset saved", 100);
  animate(0.05);
  EXPECT_EQ(shownText(*hint), "Preset saved");
  takeRawDirty();
  // Durations are in milliseconds and ticks in seconds: two ticks of 0.05 s use up the 100 ms, and
  // the hint underneath returns.
  animate(0.05);
  EXPECT_FALSE(takeRawDirty().empty());  // the message ended
  EXPECT_EQ(shownText(*hint), "Delay Time = 250.00ms");
}

TEST_F(HintRig, ASpaceBeforeTheLabelOnlyWhenAskedAndOnlyBeforeANonEmptyLabel) {
  // Has an empty label, so even with the space switched on its text must not end in a blank.
  auto* plain = params.make<LinearFloatParameter>("Width", "", 0.0, 2.0, 1.0);
  build({time, plain});
  struct Case {
    bool space;
    int32_t index;
    const char* text;
  } cases[] = {{false, 0, "Delay Time = 250.00ms"}, {true, 0, "Delay Time = 250.00 ms"}, {true, 1, "Width = 1.00"},
               {false, 1, "Width = 1.00"}};
  for (const Case& c : cases) {
    hint->spaceBeforeLabel = c.space;
    hint->showHover(c.index);
    EXPECT_EQ(shownText(*hint), c.text);
  }
}

TEST_F(HintRig, ParametersTheHostCannotAutomateProduceNoHints) {
  auto* fixed = params.make<LinearFloatParameter>("Fixed", "", 0.0, 1.0, 0.5);
  // Set before the hint is built, because the hint decides then whether to listen to a parameter.
  fixed->setNonAutomatable();
  build({fixed});
  fixed->beginParamEdit();
  fixed->setFromGUI(0.75);
  fixed->beginParamHover();
  fixed->endParamEdit();
  animate();
  EXPECT_FALSE(hint->shown().visible);
  // The hint never registered with this parameter, so its edits and hovers do not reach it at all.
  EXPECT_EQ(fixed->listenerCount(), 0u);
}

TEST_F(HintRig, TwoPartHint) {
  build();
  hint->setPosition({0, 0, 300, 23});  // wider than the editor's 240, to hold both parts
  feedback->beginParamEdit();
  mix->beginParamEdit();
  mix->setFromGUI(30.0);
  // Changed last, so the feedback comes first in the picture, followed by the mix.
  feedback->setFromGUI(45.5);
  // The text is already set, but it becomes visible only with a tick; without this the picture
  // would be empty.
  animate();
  OwnedImage<RGBA8> picture;
  testkit::drawRawOnDark(*hint, picture);
  const std::string difference = vexel::graphics::testing::compareWithGolden(
      picture.view(), kGlobalHintTwoPartPng, kGlobalHintTwoPartPngSize, testkit::goldenPath("globalhint_two_part.png"));
  EXPECT_TRUE(difference.empty()) << difference;
  feedback->endParamEdit();
  mix->endParamEdit();
}

}  // namespace
}  // namespace tolvar::gui
