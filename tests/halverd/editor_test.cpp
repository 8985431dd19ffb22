// The plug-in's editor on its real client: every control at its design rectangle scaled to
// each of the fifteen sizes, the push-button rows, the conditions between controls, and
// the audio thread's way to the displays. One opened editor serves every case.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "editor_testkit.h"
#include "halverd/editor_layout.h"
#include "halverd/panorama.h"
#include "halverd/phasedisplay.h"
#include "tolvar/gui/clickablevalue.h"
#include "tolvar/gui/condknob.h"
#include "tolvar/gui/dropdown.h"
#include "tolvar/gui/globalhint.h"
#include "tolvar/gui/pushradio.h"
#include "tolvar/gui/xycontroller.h"
#include "tolvar/os/console.h"
#include "vexel/flatwidgets/windowresizer.h"
#include "vexel/gui/context.h"
#include "vexel/pbrwidgets/colorcorrection.h"
#include "vexel/pbrwidgets/knob.h"
#include "vexel/pbrwidgets/logo.h"
#include "vexel/pbrwidgets/onoffswitch.h"
#include "vexel/pbrwidgets/slider.h"

namespace halverd {
namespace {

using testkit::EditorSession;
using tolvar::gui::UICondKnob;
using tolvar::gui::UIDropdown;
using tolvar::gui::UIPushRadio;
using vexel::gui::IntRect;
using vexel::gui::UIElement;
namespace L = layout;

// An element with the rectangle it should occupy, in design units. The element is borrowed from
// the editor, so a table of these must not outlive it.
struct Placed {
  const char* name;
  UIElement* element;
  L::DesignRect rect;
};

// Every control of the table and every part with a design rectangle, where reflow must put it.
std::vector<Placed> designTable(const HalverdGUI& editor) {
  // Gathers the controls from the layout's own table, then adds the parts that stand outside it.
  // The name is there to identify an entry in a failure message.
  std::vector<Placed> t;
  for (int32_t i = 0; i < L::kControlCount; ++i)
    t.push_back({L::kControls[i].name, editor.control(i), L::kControls[i].rect});
  const HalverdGUI::Parts& c = editor.parts();
  t.push_back({"hint line", c.hint, L::kHintLine});
  t.push_back({"console hint", c.consoleHint, {2, 2, 24, 24}});
  for (int32_t i = 0; i < 16; ++i) t.push_back({"clickable value", c.clickableValues[i], L::kClickableValues[i].rect});
  return t;
}

// The scaled coordinate worked out in double precision: every scale is a multiple of
// 1/8, so the products are exact and only the rounding of halves matters.
int32_t expected(int32_t v, double scale) { return int32_t(std::lround(double(v) * scale)); }

// Scales the four edges and not the width and height, so rectangles that share an edge still share
// it after rounding. At 0.75 the logo's x edges 7 and 50 become 5.25 and 37.5, hence 5 and 38: a
// width of 33, where scaling the width of 43 alone would give 32.
IntRect expected(const L::DesignRect& r, double scale) {
  return {expected(r.x0, scale), expected(r.y0, scale), expected(r.x1, scale), expected(r.y1, scale)};
}

// Shares one EditorSession among its tests. SetUp restores the design size and forgets the host
// calls recorded so far, but it does not set parameters back, so a test has to set those whose
// starting value matters to it.
class Editor : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { session = new EditorSession(); }
  static void TearDownTestSuite() {
    delete session;
    session = nullptr;
  }
  void SetUp() override {
    s().resize(824, 584);
    // Without this a gesture from an earlier test could satisfy sawGestureOn in a later one.
    s().host.clear();
  }
  static EditorSession& s() { return *session; }
  static const HalverdGUI::Parts& c() { return session->editor->parts(); }
  template <class T>
  static T* at(int32_t parameter) {
    return session->editor->controlFor<T>(parameter);
  }
  // Empties both dirty lists; true when something had been marked.
  static bool pullDirty() {
    // Both lists are pulled before the result is looked at, so neither keeps marks that would turn
    // up in a later call.
    vexel::Vec<IntRect> rects;
    s().editor->uiContext().pbrDirty().pullAll(rects);
    s().editor->uiContext().rawDirty().pullAll(rects);
    return !rects.empty();
  }

  static inline EditorSession* session = nullptr;
};

TEST_F(Editor, EveryControlSitsAtItsDesignRectangleAtTheDesignSize) {
  for (const Placed& p : designTable(*s().editor))
    EXPECT_EQ(p.element->position(), (IntRect{p.rect.x0, p.rect.y0, p.rect.x1, p.rect.y1})) << p.name;
  EXPECT_EQ(c().colorCorrection->position(), (IntRect{0, 0, 824, 584}));
  // The resize handle is a 28-pixel square in the bottom right corner: 824 - 28 = 796 and 584 - 28
  // = 556.
  EXPECT_EQ(c().resizer->position(), (IntRect{796, 556, 824, 584}));
}

TEST_F(Editor, AtThreeQuartersHalvesRoundAwayFromZero) {
  s().resize(618, 438);
  // The design rectangle (7, 536, 50, 574) times 0.75 is (5.25, 402, 37.5, 430.5). The two halves
  // go up to 38 and 431, which rounding to even would also do for 37.5 but not for 430.5.
  EXPECT_EQ(c().logo->position(), (IntRect{5, 402, 38, 431}));
  EXPECT_EQ(at<UIDropdown>(kLfoWave)->position(), (IntRect{349, 158, 391, 346}));
  EXPECT_EQ(at<UIDropdown>(kLfoWave)->rowHeight(), 18);
  // The handle keeps its 28 pixels at every scale and only moves with the corner: 618 - 28 = 590
  // and 438 - 28 = 410.
  EXPECT_EQ(c().resizer->position(), (IntRect{590, 410, 618, 438}));
}

// Font sizes, offsets and radii are the unrounded products with the scale.
TEST_F(Editor, SizeDependentSettingsFollowTheScale) {
  for (float scale : {0.75f, 1.0f, 2.375f}) {
    // These scales give whole window sizes, for instance 1957 x 1387 at 2.375, so the window's
    // ratio to the design is exactly the scale the settings are compared with.
    s().resize(expected(824, scale), expected(584, scale));
    for (auto* d : {at<UIDropdown>(kDelaySync), at<UIDropdown>(kLfoTempo), at<UIDropdown>(kLfoWave)})
      EXPECT_FLOAT_EQ(d->fontSize, 13.0f * scale);
    EXPECT_FLOAT_EQ(c().hint->fontSize, 15.0f * scale);
    EXPECT_FLOAT_EQ(c().hint->textOffsetY, 6.0f * scale);
    for (int32_t i = 0; i < 16; ++i) {
      // The marks around these two knobs have smaller dots than the others: at 2.375 a radius of
      // 5.225 against 7.125.
      const bool knobMark = i >= 3 && i <= 8;  // Stereo Width and Tilt Filter
      EXPECT_FLOAT_EQ(c().clickableValues[i]->dotRadius, (knobMark ? 2.2f : 3.0f) * scale) << i;
    }
  }
}

TEST_F(Editor, TheDropDownsListTheirParametersLabels) {
  EXPECT_EQ(at<UIDropdown>(kLfoWave)->rowCount(), 10);
  EXPECT_EQ(at<UIDropdown>(kLfoTempo)->rowCount(), 14);
  EXPECT_EQ(at<UIDropdown>(kDelaySync)->rowCount(), 11);
  EXPECT_FALSE(at<UIDropdown>(kLfoWave)->drawLabels);  // the wave pictures stand for the labels
  EXPECT_TRUE(at<UIDropdown>(kLfoTempo)->drawLabels);
}

TEST_F(Editor, AClickableValueSetsItsValue) {
  // Starting from the bottom of the range makes sure that the 200 found afterwards comes from the
  // click. The host's value is normalized, from 0 to 1, while value() below answers in the
  // parameter's own unit.
  s().setFromHost(kStereoWidth, 0.0);
  UIElement* mark = c().clickableValues[5];  // Stereo Width = 200
  const IntRect r = mark->position();
  // The centre is taken from the mark's current position, so the click lands on it whatever the
  // layout says.
  s().click((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
  EXPECT_DOUBLE_EQ(s().param(kStereoWidth).asFloat()->value(), 200.0);
  EXPECT_TRUE(s().host.sawGestureOn(kStereoWidth));
}

TEST_F(Editor, EachOfTheFifteenSizesScalesEveryRectangle) {
  for (float scale : L::kEditorScales) {
    // The scales are multiples of 1/8 and therefore exact as floats; passing them on as doubles
    // adds no error.
    const int32_t w = expected(824, scale), h = expected(584, scale);
    s().resize(w, h);
    // The size is asserted first. Had the editor settled on another size, every rectangle below
    // would fail and hide the real cause.
    ASSERT_EQ(s().editor->uiSize().width, w) << scale;
    ASSERT_EQ(s().editor->uiSize().height, h) << scale;
    for (const Placed& p : designTable(*s().editor))
      EXPECT_EQ(p.element->position(), expected(p.rect, scale)) << p.name << " at " << scale;
    EXPECT_EQ(c().colorCorrection->position(), (IntRect{0, 0, w, h})) << scale;
    EXPECT_EQ(c().resizer->position(), (IntRect{w - 28, h - 28, w, h})) << scale;
  }
}

TEST_F(Editor, TheSizesAreTheFifteenScalesOfTheDesignSize) {
  int32_t w = 1, h = 1;
  // The arguments are both input and output. A request of 1 x 1 is raised to the smallest scale,
  // 0.75, and one of 32768 x 32768 is brought down to the largest, 2.5: 824 * 2.5 = 2060 and 584 *
  // 2.5 = 1460.
  s().editor->nearestValidSize(&w, &h);
  EXPECT_EQ(w, 618);
  EXPECT_EQ(h, 438);
  w = h = 32768;
  s().editor->nearestValidSize(&w, &h);
  EXPECT_EQ(w, 2060);
  EXPECT_EQ(h, 1460);
}

TEST_F(Editor, ARepeatedReflowAtTheSameSizeMarksNothing) {
  s().frame();
  // Marks left over from the resize and the frame are thrown away here, so whatever the second
  // pull finds was made by onReflow. A reflow that marked unmoved elements would cause repainting
  // for nothing.
  pullDirty();
  s().editor->onReflow();
  EXPECT_FALSE(pullDirty());
}

TEST_F(Editor, TheHandleAndTheGradingFollowARootThatIsNoMultipleOfTheDesign) {
  // Setting the root's position directly gets past the snapping to valid sizes, so a shape between
  // them reaches the layout.
  s().editor->setPosition({0, 0, 700, 500});
  EXPECT_EQ(c().colorCorrection->position(), (IntRect{0, 0, 700, 500}));
  EXPECT_EQ(c().resizer->position(), (IntRect{672, 472, 700, 500}));
  // The width asks for 700 / 824 = 0.8495 and the height for 500 / 584 = 0.8562. The logo follows
  // the first, which is also the smaller: its top edge lands at 536 * 0.8495 = 455, where the
  // other ratio would give 459.
  EXPECT_EQ(c().logo->position(), expected(L::rectOf(L::Widget::logo), 700.0 / 824.0));
  s().editor->setPosition({0, 0, 824, 584});
}

TEST_F(Editor, ARootWithoutAreaLeavesTheLayoutAlone) {
  // A zero size, a negative width and a zero height alone each count as no area. Scaling by any of
  // them would collapse or mirror the controls, so the last good layout has to stay, handle
  // included.
  for (IntRect empty : {IntRect{0, 0, 0, 0}, IntRect{0, 0, -10, 584}, IntRect{0, 0, 824, 0}}) {
    s().editor->setPosition(empty);
    EXPECT_EQ(c().logo->position(), (IntRect{7, 536, 50, 574}));
    EXPECT_EQ(c().panorama->position(), (IntRect{207, 328, 615, 555}));
    EXPECT_EQ(c().resizer->position(), (IntRect{796, 556, 824, 584}));
  }
  // The root is put back by hand because the session is shared with the tests that follow.
  s().editor->setPosition({0, 0, 824, 584});
}

TEST_F(Editor, PushButtonRowsHaveTheirButtonsAtEveryScale) {
  for (float scale : {1.0f, 0.75f, 2.5f}) {
    s().resize(expected(824, scale), expected(584, scale));
    const auto& predelay = at<UIPushRadio>(kPredelayMode)->clippedRects();
    ASSERT_EQ(predelay.size(), 5u);
    // The clipped rectangles are indexed by parameter value, whereas the button table is in
    // another order, so each entry is looked up through its value. The size is asserted beforehand
    // to keep that index in range.
    for (const L::PushButton& b : L::kPredelayModeButtons) EXPECT_EQ(predelay[size_t(b.value)], expected(b.rect, scale));
    const auto& room = at<UIPushRadio>(kRoomAlgorithm)->clippedRects();
    ASSERT_EQ(room.size(), 5u);
    for (const L::PushButton& b : L::kRoomAlgorithmButtons) EXPECT_EQ(room[size_t(b.value)], expected(b.rect, scale)) << b.label;
  }
}

// A click on each cap selects the value its label in the artwork names.
TEST_F(Editor, ClickingACapSelectsTheValueItsLabelNames) {
  struct Row {
    tolvar::gui::UIPushRadio* row;
    const L::PushButton* buttons;
    HalverdParam param;
  };
  const Row rows[] = {{at<UIPushRadio>(kRoomAlgorithm), L::kRoomAlgorithmButtons.data(), kRoomAlgorithm},
                      {at<UIPushRadio>(kPredelayMode), L::kPredelayModeButtons.data(), kPredelayMode}};
  for (const Row& r : rows)
    for (int32_t i = 0; i < 5; ++i) {
      const L::PushButton& b = r.buttons[i];
      const IntRect at = r.row->position();
      // Button rectangles are relative to their row, so the row's corner is added. No scaling is
      // needed, as SetUp has put the editor at the design size.
      s().click(at.x0 + (b.rect.x0 + b.rect.x1) / 2, at.y0 + (b.rect.y0 + b.rect.y1) / 2);
      vexel::client::EnumParameter& e = *s().param(r.param).asEnum();
      // Two links are checked separately: the click must select the table's value, and the
      // parameter's own text for that value must match the label. Either could be wrong while the
      // other holds.
      EXPECT_EQ(e.value(), b.value) << b.label;
      const vexel::client::Text label = e.labelText(e.value());
      EXPECT_EQ(std::string(label.chars, label.length), b.label);
    }
  // Clicking a row of a switched-off reverb switches it on.
  EXPECT_EQ(s().param(kReverbEnable).asBool()->value(), true);
}

// The caps read Heaven, Cave, Wood over Dark, Concrete; the wheel steps through them in
// that order, down forwards and up backwards, wrapping at either end.
TEST_F(Editor, TheWheelStepsTheRoomAlgorithmInTheCapsReadingOrder) {
  // A wheel movement and the labels expected after each successive step. Six steps over five
  // choices go once round, back to Heaven, and then one further, which shows that stepping carries
  // on after the wrap.
  struct Case {
    int32_t delta;
    std::vector<std::string> labels;
  };
  const Case cases[] = {
      {-120, {"Cave", "Wood", "Dark", "Concrete", "Heaven", "Cave"}},
      {120, {"Concrete", "Dark", "Wood", "Cave", "Heaven", "Concrete"}},
  };
  s().setFromHost(kReverbEnable, 1.0);
  vexel::client::EnumParameter& room = *s().param(kRoomAlgorithm).asEnum();
  const IntRect row = at<UIPushRadio>(kRoomAlgorithm)->position();
  for (const Case& k : cases) {
    // Both directions begin at the first cap, so the upward case wraps on its very first step,
    // from Heaven to Concrete.
    s().setFromHost(kRoomAlgorithm, room.toNormalized(3));  // Heaven
    std::vector<std::string> seen;
    for (size_t i = 0; i < k.labels.size(); ++i) {
      // The pointer only has to be over the row; the step starts from the current value and not
      // from the cap under the mouse.
      s().window().mouseWheel(row.x0 + 5, row.y0 + 5, k.delta);
      const vexel::client::Text label = room.labelText(room.value());
      seen.emplace_back(label.chars, label.length);
    }
    EXPECT_EQ(seen, k.labels) << k.delta;
  }
}

TEST_F(Editor, ConditionsFollowTheirParameters) {
  s().setFromHost(kReverbEnable, 0.0);
  s().setFromHost(kDelayEnable, 1.0);
  // With the delay on and the predelay set to Manual, the knobs' other requirements are met, so
  // the reverb switch alone decides the results below. The five modes are spaced 1/4 apart, which
  // makes 0.25 the second one.
  s().setFromHost(kPredelayMode, 0.25);  // Manual
  const HalverdParam reverbKnobs[] = {kReverbDecay, kFarEarly, kFarLateMix, kRoomSize, kPredelayTime,
                                      kReverbLateMix, kRoomBass, kRoomTail, kDelayDiffusion};
  for (HalverdParam p : reverbKnobs) EXPECT_TRUE(at<UICondKnob>(p)->condition().isFalse()) << p;
  EXPECT_TRUE(at<UIPushRadio>(kRoomAlgorithm)->condition().isFalse());
  EXPECT_TRUE(at<UIPushRadio>(kPredelayMode)->condition().isFalse());
  s().setFromHost(kReverbEnable, 1.0);
  for (HalverdParam p : reverbKnobs) EXPECT_TRUE(at<UICondKnob>(p)->condition().isTrue()) << p;
  EXPECT_TRUE(at<UIPushRadio>(kRoomAlgorithm)->condition().isTrue());

  // One parameter change and whether the knob's condition should hold after it.
  struct Case {
    tolvar::gui::UICondKnob* knob;
    HalverdParam param;
    double normalized;
    bool holds;
  };
  // The order matters, because each case keeps what the earlier ones set. Delay Time holds at Free
  // only because the delay was switched on above; the next case switches it off, and Low Cut is
  // then seen first without it and again once it is back. For the sync parameter's eleven choices,
  // 0.1 is the one after Free.
  const Case cases[] = {
      {at<UICondKnob>(kPredelayTime), kPredelayMode, 0.0, false},  // Auto
      {at<UICondKnob>(kPredelayTime), kPredelayMode, 0.25, true},  // Manual
      {at<UICondKnob>(kDelayTime), kDelaySync, 0.1, false},        // a synced length
      {at<UICondKnob>(kDelayTime), kDelaySync, 0.0, true},         // Free
      {at<UICondKnob>(kDelayTime), kDelayEnable, 0.0, false},
      {at<UICondKnob>(kDelayLowCut), kDelayEnable, 0.0, false},
      {at<UICondKnob>(kDelayLowCut), kDelayEnable, 1.0, true},
      {at<UICondKnob>(kLfoFreq), kLfoTempo, 0.5, false},
      {at<UICondKnob>(kLfoFreq), kLfoTempo, 0.0, true},  // Free
  };
  for (const Case& k : cases) {
    s().setFromHost(k.param, k.normalized);
    EXPECT_EQ(k.knob->condition().isTrue(), k.holds) << s().param(k.param).name().chars << " " << k.normalized;
  }
}

TEST_F(Editor, TurningRoomSizeSwitchesTheReverbOnAndTellsTheHost) {
  // The reverb is off beforehand, so finding it on afterwards can only be the knob's doing.
  s().setFromHost(kReverbEnable, 0.0);
  const double before = s().value(kRoomSize);
  s().drag(at<UICondKnob>(kRoomSize), -30);
  EXPECT_GT(s().value(kRoomSize), before);
  EXPECT_EQ(s().param(kReverbEnable).asBool()->value(), true);
  EXPECT_TRUE(s().host.sawGestureOn(kRoomSize));
  // The switch changes as a side effect of the drag, yet the host needs a gesture for it as well,
  // or it would not learn of the second parameter.
  EXPECT_TRUE(s().host.sawGestureOn(kReverbEnable));
}

// The stereo field stands for Pan and Far: resting the mouse on it names both in the hint
// line, in the very text its drag shows.
TEST_F(Editor, HoveringTheStereoFieldShowsWhatItsDragShows) {
  const IntRect field = c().panorama->position();
  const int32_t x = (field.x0 + field.x1) / 2, y = (field.y0 + field.y1) / 2;
  auto shown = [] { return std::string(c().hint->shown().view()); };
  // Onto a knob, which puts its own parameter in the line.
  auto away = [&] {
    // A knob writes its own text into the line, which wipes out what the field showed. The check
    // on the prefix proves that it did; rfind with position 0 matches only at the start of the
    // string.
    const IntRect knob = at<UIElement>(kPanDelay)->position();
    s().window().mouseMove((knob.x0 + knob.x1) / 2, (knob.y0 + knob.y1) / 2);
    s().frame();
    ASSERT_EQ(shown().rfind("Pan > Delay = ", 0), 0u) << shown();
  };
  away();
  s().window().mouseMove(x, y);
  s().window().mouseDown(vexel::gui::MouseButton::left, vexel::window::MouseKeyFlags::left);
  // The drag ends 40 pixels left and 30 up from the centre, and its text is read while the button
  // is still down.
  s().window().mouseMove(x - 40, y - 30, vexel::window::MouseKeyFlags::left);
  s().frame();
  const std::string dragged = shown();
  s().window().mouseUp(vexel::gui::MouseButton::left);
  EXPECT_EQ(dragged.rfind("Far = ", 0), 0u) << dragged;
  EXPECT_NE(dragged.find("   Pan = "), std::string::npos) << dragged;
  away();
  // The mouse returns to the very point where the drag ended, now with no button held. As the
  // knob's text stood in the line in between, equal text can only come from hovering and not from
  // a leftover of the drag.
  s().window().mouseMove(x - 40, y - 30);
  s().frame();
  EXPECT_EQ(s().editor->uiContext().hovered(), c().panorama);
  EXPECT_EQ(shown(), dragged);
  away();
}

// The audio thread reaches the displays through the feeds the client registered, never
// through the editor object it borrows.
class FeedsApartFromTheEditor final : public HalverdClient {
 public:
  // Counts panorama calls but adds up phase frames, so the first depends on how a block is divided
  // and the second does not.
  struct Recorder final : HalverdDisplayFeeds {
    void sendPanoramaFeedback(float, float, float, float, float) override { ++panorama; }
    void sendPhaseSamples(const float*, const float*, int32_t frames, float) override { phaseFrames += frames; }
    int panorama = 0;
    int phaseFrames = 0;
  };
  // An editor with no display of any kind. It is not a HalverdGUI, so audio code that reached for
  // the displays through the editor object would find nothing there to feed.
  struct PlainEditor final : vexel::client::IGraphics {
    intptr_t openUI(void*, void*, vexel::client::IClient*, int32_t) override { return 0; }
    void closeUI() override {}
    void getNearestValidSize(int32_t&, int32_t&) override {}
  };
  vexel::client::IGraphics* createGraphics() override {
    // The feeds are registered as the graphics are created, so none exist before ensureGraphics.
    // The recorder is a member of the client and thus lives as long as the code that calls it.
    setDisplayFeeds(&recorder);
    return vexel::createObject<PlainEditor>();
  }
  Recorder recorder;
};

TEST(EditorFeeds, TheAudioThreadFeedsTheRegisteredDisplays) {
  auto* client = vexel::client::createClient<FeedsApartFromTheEditor>();
  client->resetFromHost(48000.0, 256, 2, 2);
  std::vector<float> l(256, 0.25f), r(256, -0.25f), outL(256), outR(256);
  auto render = [&] {
    const float* in[2] = {l.data(), r.data()};
    float* out[2] = {outL.data(), outR.data()};
    vexel::client::TimeInfo time{120.0, 0, 0};
    client->processAudioFromHost(2, in, 2, out, 256, time, false);
  };
  render();
  // Rendering without an editor must work and feed nothing, which also shows that the counts below
  // start from zero.
  EXPECT_EQ(client->recorder.panorama, 0);  // no editor yet
  client->ensureGraphics();
  render();
  // The block of 256 frames is processed in chunks of 128 with one panorama call each, while the
  // phase frames of both chunks add up to the full 256.
  EXPECT_EQ(client->recorder.panorama, 2);  // two chunks of 128
  EXPECT_EQ(client->recorder.phaseFrames, 256);
  vexel::destroyObject(client);
}

}  // namespace
}  // namespace halverd
