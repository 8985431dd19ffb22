// A bound widget's redraws under host automation: however many notices come between two
// ticks, from whatever thread, the widget is marked at most once, at the tick, and not at
// all when its value is the one it was last marked for.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "vexel/gui/context.h"
#include "vexel/pbrwidgets/knob.h"
#include "vexel/pbrwidgets/widgetbehaviour.h"
#include "widget_testkit.h"

namespace vexel::pbrwidgets {
namespace {

using testkit::ParamHost;
using testkit::WidgetGUI;

class CountingElement final : public gui::UIElement {
 public:
  using UIElement::UIElement;
  void setDirtyWhole(int32_t kind) override {
    ++marks;
    UIElement::setDirtyWhole(kind);
  }
  int32_t marks = 0;  // marks come from the tick, on this thread
};

struct RedrawRig : ::testing::Test {
  ParamHost params;
  WidgetGUI gui;
  client::LinearFloatParameter* p = params.addFloat(0.0, 1.0, 0.5);
  CountingElement element{&gui.uiContext(), gui::ElementFlags::pbr};
  RedrawOnChange listener{element, *p};

  // What the tick and the end of a frame do; the marks of the tick.
  int32_t tick() {
    const int32_t before = element.marks;
    gui.settleChanges();
    return element.marks - before;
  }
  void frameDrawn() { gui.uiContext().pendingChanges().afterFrame(); }
};

TEST_F(RedrawRig, ManyChangesFromAHostThreadBetweenTwoTicksMarkOnceAtTheTick) {
  tick();
  const int32_t before = element.marks;
  std::thread host([this] {
    for (int32_t i = 1; i <= 200; ++i) p->setFromHost(double(i) / 400.0);
  });
  host.join();
  EXPECT_EQ(element.marks, before);  // nothing before the tick
  EXPECT_EQ(tick(), 1);
  EXPECT_EQ(tick(), 0);
}

TEST_F(RedrawRig, AValueEqualToTheOneLastMarkedForCostsNoMark) {
  p->setFromHost(0.25);
  EXPECT_EQ(tick(), 1);
  frameDrawn();
  for (int32_t i = 0; i < 10; ++i) p->setFromHost(0.25);  // a host that repeats itself
  EXPECT_EQ(tick(), 0);
  p->setFromHost(0.75);  // there and back between two frames
  p->setFromHost(0.25);
  EXPECT_EQ(tick(), 0);
  p->setFromGUI(0.25);  // a gesture tells every listener, changed or not
  EXPECT_EQ(tick(), 0);
}

// Widgets draw the live value: a change that came while a frame drew may be on screen,
// so the next tick marks even when the value went back.
TEST_F(RedrawRig, AChangeWhileAFrameDrawsMarksAtTheNextTickEvenWhenItWentBack) {
  p->setFromHost(0.25);
  EXPECT_EQ(tick(), 1);
  p->setFromHost(0.75);  // the frame after that tick draws 0.75...
  frameDrawn();
  p->setFromHost(0.25);  // ...then the value returns
  EXPECT_EQ(tick(), 1);
  frameDrawn();
  EXPECT_EQ(tick(), 0);
}

// A knob that a host thread moves while the UI thread draws, and one that only ever showed
// the last value: once the host stops, both screens are the same.
TEST(RedrawUnderAutomation, OnceTheHostStopsTheKnobShowsTheLastValueSet) {
  constexpr double kLast = 0.3;
  auto knobAt = [](ParamHost& params, WidgetGUI& gui) {
    auto* p = params.addFloat(0.0, 1.0, 0.5);
    gui.place(createObject<UIKnob>(&gui.uiContext(), p), {40, 40, 88, 88});
    gui.open();
    return p;
  };
  ParamHost movedParams, stillParams;
  WidgetGUI moved, still;
  client::LinearFloatParameter* p = knobAt(movedParams, moved);
  std::atomic<bool> stop{false};
  std::thread host([&] {
    for (int32_t i = 0; !stop.load(); ++i) p->setFromHost(double(i % 97) / 96.0);
    p->setFromHost(kLast);
  });
  for (int32_t f = 0; f < 30; ++f) moved.frame();
  stop.store(true);
  host.join();
  EXPECT_TRUE(moved.settle());
  knobAt(stillParams, still)->setFromHost(kLast);
  EXPECT_TRUE(still.settle());

  graphics::OwnedImage<RGBA8> a, b;
  moved.screen(a);
  still.screen(b);
  size_t differing = 0;
  for (int32_t y = 0; y < a.height; ++y)
    for (int32_t x = 0; x < a.width; ++x) differing += !(a.at(x, y) == b.at(x, y));
  EXPECT_EQ(differing, 0u);
}

}  // namespace
}  // namespace vexel::pbrwidgets
