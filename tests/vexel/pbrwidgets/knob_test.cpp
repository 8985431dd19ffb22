// The knob driven through the headless window and the GUI root, and its drawing checked
// pixel by pixel on the element API.
#include "vexel/pbrwidgets/knob.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>

#include "widget_testkit.h"

namespace vexel::pbrwidgets {
namespace {

using testkit::EventLog;
using testkit::Maps;
using testkit::ParamHost;
using testkit::WidgetGUI;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
namespace Keys = window::MouseKeyFlags;

static_assert(std::is_constructible_v<UIKnob::Param, client::LinearFloatParameter*>);
static_assert(std::is_constructible_v<UIKnob::Param, client::EnumParameter*>);
static_assert(!std::is_constructible_v<UIKnob::Param, client::BoolParameter*>,
              "a knob on a bool parameter must not compile");

// A 48 x 48 knob at (40, 40): its centre is (63.5, 63.5) in the window.
struct KnobRig : ::testing::Test {
  static constexpr IntRect kRect{40, 40, 88, 88};
  ParamHost params;
  WidgetGUI gui;
  UIKnob* knob = nullptr;

  void build(UIKnob::Param p) {
    knob = gui.place(createObject<UIKnob>(&gui.uiContext(), p), kRect);
    gui.open();
    params.take();
  }
  double value() const { return knob->param().getNormalized(); }
  // Presses at the centre and moves by dy in steps of `step` pixels.
  void drag(int32_t dy, int32_t step, uint32_t keys = 0) {
    gui.move(64, 64, keys);
    gui.press(keys);
    moveBy(dy, step, keys);
  }
  void moveBy(int32_t dy, int32_t step, uint32_t keys = 0) {
    for (int32_t moved = 0; moved != dy; moved += step) gui.move(64, y_ += step, keys | Keys::left);
  }
  int32_t y_ = 64;
};

TEST_F(KnobRig, ADragUpByOneHeightRaisesTheValueInsideOneGesture) {
  auto* p = params.addFloat(0.0, 1.0, 0.5);
  params.listen(p);
  build(p);
  gui.move(64, 64);
  gui.takePBRDirty();
  params.take();

  gui.press();
  EXPECT_EQ(gui.uiContext().dragged(), knob);  // the click answered "start dragging"
  EXPECT_THAT(params.take(), ElementsAre("host begin 0", "listener begin 0"));
  moveBy(-48, -24);  // one element height in two moves: + 0.25
  EXPECT_THAT(params.take(), ElementsAre("host automate 0 0.625", "listener changed 0", "host automate 0 0.75",
                                         "listener changed 0"));
  EXPECT_DOUBLE_EQ(value(), 0.75);
  EXPECT_TRUE(testkit::contains(gui.takePBRDirty(), kRect));
  gui.release();
  EXPECT_THAT(params.take(), ElementsAre("host end 0", "listener end 0"));
  EXPECT_EQ(gui.uiContext().dragged(), nullptr);
}

TEST_F(KnobRig, FineModeMovesATenthAndOnlyForTheMovesSinceTheLastSet) {
  for (uint32_t keys : {Keys::control, Keys::shift}) {
    ParamHost host;
    WidgetGUI g;
    auto* k = g.place(createObject<UIKnob>(&g.uiContext(), host.addFloat(0.0, 1.0, 0.5)), kRect);
    g.open();
    g.move(64, 64, keys);
    g.press(keys);
    for (int32_t y = 64; y > 16; y -= 6) g.move(64, y - 6, keys | Keys::left);
    EXPECT_NEAR(k->param().getNormalized(), 0.525, 1e-6) << keys;
    g.release();
  }
}

TEST_F(KnobRig, ClampPointsHoldTheLimitUntilThePointerComesBack) {
  build(params.addFloat(0.0, 1.0, 0.1));
  drag(48, 12);  // 0.0625 per move: pinned at 0 on the second move, at y 88
  EXPECT_EQ(value(), 0.0);
  moveBy(-24, -12);  // back up to 100 and 88: not above the clamp point
  EXPECT_EQ(value(), 0.0);
  moveBy(-24, -12);  // at 64, above 76: the value rises from 0 again
  EXPECT_GT(value(), 0.0);
  gui.release();

  // At 1 moving up, the same; a new drag starts with no clamp points.
  knob->param().asFloat()->setFromGUINormalized(0.95);
  y_ = 64;
  drag(-48, -12);
  EXPECT_EQ(value(), 1.0);
  moveBy(24, 12);
  EXPECT_EQ(value(), 1.0);
  gui.release();
  // Pinned at 1 at y 52; a new drag from above that point responds to its first move down.
  gui.move(64, 44);
  gui.press();
  gui.move(64, 50, Keys::left);
  EXPECT_LT(value(), 1.0);
  gui.release();
}

TEST_F(KnobRig, AltClickAndDoubleClickResetInAGestureOfTheirOwn) {
  auto* p = params.addFloat(-24.0, 6.0, 0.0);
  build(p);
  p->setFromGUI(-12.0);
  gui.move(64, 64);
  params.take();
  gui.press(0, true);
  EXPECT_THAT(params.take(), ElementsAre("host begin 0", "host automate 0 0.8", "host end 0", "host begin 0"));
  gui.release();
  EXPECT_DOUBLE_EQ(p->value(), 0.0);

  p->setFromGUI(3.0);
  gui.press();
  gui.release();
  params.take();
  gui.headless().doubleClick(gui::MouseButton::left, Keys::left);
  EXPECT_THAT(params.take(), ElementsAre("host begin 0", "host automate 0 0.8", "host end 0", "host begin 0"));
  EXPECT_DOUBLE_EQ(p->value(), 0.0);
  gui.release();
}

TEST_F(KnobRig, WheelStepsAFloatByItsStepsAndAnIntegerByOneValue) {
  struct Case {
    const char* what;
    int32_t min, max;  // min == max: a float 0..1 at 0.5
    int32_t start;
    int32_t notches;
    uint32_t keys;
    double expected;  // normalized, or the integer value
  };
  const Case cases[] = {
      {"float up", 0, 0, 0, 1, 0, 0.5 + 1.0 / 30},
      {"float down, shift", 0, 0, 0, -1, Keys::shift, 0.5 - 0.1f / 30},
      {"float two notches, ctrl", 0, 0, 0, 2, Keys::control, 0.5 + 0.2f / 30},
      {"integer 0..3 up", 0, 3, 1, 1, 0, 2},
      {"integer 0..3 down, fine is ignored", 0, 3, 1, -1, Keys::shift, 0},
      {"two-valued integer down", 0, 1, 1, -1, 0, 0},
      {"two-valued integer up", 0, 1, 0, 1, 0, 1},
      {"enum-like 2..6 at the top stays", 2, 6, 6, 1, 0, 6},
  };
  for (const Case& c : cases) {
    ParamHost host;
    WidgetGUI g;
    Parameter* p = c.min == c.max ? static_cast<Parameter*>(host.addFloat())
                                  : host.addInteger(c.min, c.max, c.start);
    auto* k = g.place(createObject<UIKnob>(&g.uiContext(), UIKnob::Param(p)), kRect);
    g.open();
    host.take();
    EXPECT_TRUE(g.wheel(64, 64, c.notches, c.keys)) << c.what;
    if (IntegerParameter* i = p->asInteger()) {
      EXPECT_EQ(i->value(), int32_t(c.expected)) << c.what;
    } else {
      EXPECT_NEAR(k->param().getNormalized(), c.expected, 1e-9) << c.what;
    }
    const EventLog log = host.take();
    ASSERT_FALSE(log.empty()) << c.what;
    EXPECT_EQ(log.front(), "host begin 0") << c.what;
    EXPECT_EQ(log.back(), "host end 0") << c.what;
  }
}

TEST_F(KnobRig, OnlyTheDiscTakesClicksButTheWholeRectangleTakesTheWheel) {
  auto* p = params.addFloat();
  const IntRect wide{20, 40, 120, 88};  // 100 x 48: the disc is centred, the corners are outside
  knob = gui.place(createObject<UIKnob>(&gui.uiContext(), UIKnob::Param(p)), wide);
  gui.open();
  const MouseState none{};
  // Centre (49.5, 23.5), half side 24: (70, 36) lies 24.01 away, (70, 35) 23.5.
  EXPECT_EQ(knob->onMouseClick(70, 36, 0, false, none), gui::ClickResult::notHandled);
  EXPECT_EQ(knob->onMouseClick(70, 35, 0, false, none), gui::ClickResult::startDrag);
  EXPECT_EQ(knob->onMouseClick(2, 2, 0, false, none), gui::ClickResult::notHandled);
  gui.move(22, 42);
  gui.press();
  EXPECT_EQ(gui.uiContext().dragged(), nullptr);
  gui.release();
  EXPECT_TRUE(gui.wheel(22, 42, 3));
  EXPECT_NEAR(p->getNormalized(), 0.6, 1e-9);
}

TEST_F(KnobRig, TheDragAnimationConvergesAndThenStopsMarking) {
  build(params.addFloat());
  EXPECT_EQ(knob->dragAnimation(), 0.0f);
  EXPECT_TRUE(gui.settle());  // never dragged: nothing animates
  gui.move(64, 64);
  gui.press();
  ASSERT_TRUE(gui.settle());
  EXPECT_GT(knob->dragAnimation(), 0.997f);
  gui.release();
  ASSERT_TRUE(gui.settle());
  EXPECT_LT(knob->dragAnimation(), 0.003f);
  gui.takePBRDirty();
  knob->onAnimate(0.015, 0.0);
  EXPECT_THAT(gui.takePBRDirty(), IsEmpty());
}

TEST(KnobDeath, AnErasedParameterOfAnotherKindTrapsAtTheFirstChange) {
  ParamHost params;
  WidgetGUI gui;
  Parameter* erased = params.addBool();
  auto* knob = gui.place(createObject<UIKnob>(&gui.uiContext(), UIKnob::Param(erased)), {0, 0, 40, 40});
  EXPECT_DEATH(knob->onMouseWheel(5, 5, 0, 1, MouseState{}), "");
}

// ---- Pixel vectors, drawn on the element API into maps of the knob's size.

TEST(KnobPixels, CraterCentreLedsAndBodyEdge) {
  ParamHost params;
  WidgetGUI gui;
  auto* p = params.addFloat(0.0, 1.0, 0.5);
  auto* knob = gui.place(createObject<UIKnob>(&gui.uiContext(), UIKnob::Param(p)), {0, 0, 49, 49});
  knob->ledCount = 1;
  knob->showTrail = false;
  Maps maps(49);
  maps.draw(*knob, {0, 0, 49, 49});
  // Centre (24, 24), R = 18.375: the dish falls to 38400 at the centre.
  EXPECT_EQ(maps.depth.at(24, 24), 38400);
  // LED 0 is the pointer, straight up at value 0.5, 0.8 R above the centre (y 9.3): its colour
  // there, the body's colour at the mirrored place below.
  const RGBA8 led = maps.diffuse.at(24, 9);
  EXPECT_NEAR(led.r, 255, 2);
  EXPECT_NEAR(led.g, 140, 2);
  EXPECT_NEAR(led.b, 220, 2);
  EXPECT_NEAR(led.a, 40, 2);
  EXPECT_EQ(maps.diffuse.at(24, 39), (RGBA8{233, 235, 236, 0}));
  // Drawn through a dirty area, the knob writes the same pixels inside it and none outside.
  Maps part(49);
  part.draw(*knob, {20, 2, 40, 30});
  EXPECT_EQ(part.diffuse.at(24, 9), led);
  EXPECT_EQ(part.depth.at(24, 24), 38400);
  EXPECT_EQ(part.diffuse.at(24, 39), (RGBA8{0, 0, 0, 0}));
  EXPECT_EQ(part.depth.at(10, 24), 0);
  // Nothing outside the body radius.
  EXPECT_EQ(maps.depth.at(2, 2), 0);
  EXPECT_EQ(maps.diffuse.at(24, 3), (RGBA8{0, 0, 0, 0}));
}

TEST(KnobPixels, BelowTheBaseTheTrailIsLitFromTheValueUpToTheBase) {
  ParamHost params;
  WidgetGUI gui;
  auto* p = params.addFloat(0.0, 1.0, 0.25);  // knob angle -3 pi / 8
  auto* knob = gui.place(createObject<UIKnob>(&gui.uiContext(), UIKnob::Param(p)), {0, 0, 49, 49});
  knob->angleTrailBase = 0.0f;
  knob->useTrailLitBelowBase = true;
  Maps maps(49);
  maps.draw(*knob, {0, 0, 49, 49});
  // On the ring (radius 22.1 about (24, 24)) at knob angles -0.32, +0.32 and -1.9 radians.
  EXPECT_EQ(maps.diffuse.at(17, 3), knob->trailLitBelowBase);
  EXPECT_EQ(maps.diffuse.at(31, 3), knob->trailUnlit);
  EXPECT_EQ(maps.diffuse.at(3, 31), knob->trailUnlit);
  knob->useTrailLitBelowBase = false;
  maps.draw(*knob, {0, 0, 49, 49});
  EXPECT_EQ(maps.diffuse.at(17, 3), knob->trailLit);
}

TEST(KnobPixels, ASmallBodyNeverPaintsBeyondItsRadius) {
  ParamHost params;
  WidgetGUI gui;
  auto* knob = gui.place(createObject<UIKnob>(&gui.uiContext(), UIKnob::Param(params.addFloat())), {0, 0, 8, 8});
  knob->ledCount = 0;
  knob->showTrail = false;
  knob->style = KnobStyle::cylinder;
  knob->radiusRatio = 0.5f;  // R = 2 about (3.5, 3.5): R - 5 and R - 1 would be inner radii of 3 and 1
  Maps maps(8);
  maps.draw(*knob, {0, 0, 8, 8});
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) {
      if (std::hypot(float(x) - 3.5f, float(y) - 3.5f) < 2.0f) continue;
      EXPECT_EQ(maps.depth.at(x, y), 0) << x << "," << y;
      EXPECT_EQ(maps.material.at(x, y), (RGBA8{0, 0, 0, 0})) << x << "," << y;
    }
  EXPECT_GT(maps.depth.at(3, 3), 0);
}

}  // namespace
}  // namespace vexel::pbrwidgets
