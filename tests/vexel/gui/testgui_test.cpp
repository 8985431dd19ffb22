// The test editor end to end through the headless window: a whole first frame against a
// golden picture, and input routed from injected window events to the elements.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "vexel/gui/pbr_testkit.h"
#include "vexel/gui/test_gui.h"
#include "vexel/window/messagetranslation.h"

namespace vexel::gui {
namespace {

using testkit::EventLog;
using testkit::TestGUI;
using ::testing::ElementsAre;

// The screen of a headless window as RGBA.
void screenAsRGBA(window::HeadlessWindow& w, OwnedImage<RGBA8>& rgba) {
  rgba.setSize(w.screen().width, w.screen().height);
  for (int32_t y = 0; y < rgba.height; ++y)
    for (int32_t x = 0; x < rgba.width; ++x) rgba.at(x, y) = window::fromPixelFormat(w.screen().at(x, y), w.pixelFormat());
}

TEST(TestGUI, FirstFrameMatchesTheGoldenPicture) {
  EventLog log;
  TestGUI gui(&log);
  gui.openUI(nullptr, nullptr, nullptr, WindowBackend::headless);
  gui.nativeWindowResize(618, 438);  // the smallest scale keeps the picture small
  gui.headless().advanceClock(15);
  gui.headless().tick();
  ASSERT_TRUE(gui.headless().paint());
  EXPECT_TRUE(gui.headless().invalidRegion().empty());
  OwnedImage<RGBA8> screen;
  screenAsRGBA(gui.headless(), screen);
  testing::expectMatchesGolden(screen.view(), "test_gui.png");
}

TEST(TestGUI, InjectedEventsRouteEndToEnd) {
  EventLog log;
  TestGUI gui(&log);
  gui.openAndRender();
  window::HeadlessWindow& w = gui.headless();
  UIContext& c = gui.uiContext();

  w.mouseMove(150, 120);
  EXPECT_THAT(log, ElementsAre("A enter", "A move 50,20"));
  EXPECT_EQ(c.hovered(), gui.plateA);
  log.clear();

  w.mouseDown(MouseButton::left, window::MouseKeyFlags::left);
  EXPECT_THAT(log, ElementsAre("A click 50,20", "A beginDrag", "A focusEnter"));
  EXPECT_EQ(c.dragged(), gui.plateA);
  EXPECT_EQ(c.focused(), gui.plateA);
  log.clear();

  // While dragging only the dragged element hears the pointer, also over another element.
  w.mouseMove(300, 300, window::MouseKeyFlags::left);
  EXPECT_THAT(log, ElementsAre("A drag 200,200"));
  log.clear();

  // The dragged element gets the wheel first, wherever the pointer is.
  EXPECT_TRUE(w.mouseWheel(700, 500, 120));
  EXPECT_THAT(log, ElementsAre("A wheel 1"));
  log.clear();

  // A key the focused element declines is offered to it again in the walk from the root.
  EXPECT_FALSE(w.keyDown('5'));
  EXPECT_THAT(log, ElementsAre("A keyDown 10", "A keyDown 10", "B keyDown 10"));
  log.clear();

  // Releasing the capture ends the drag before the release itself arrives.
  EXPECT_TRUE(w.mouseUp(MouseButton::left));
  EXPECT_THAT(log, ElementsAre("A stopDrag"));
  EXPECT_EQ(c.dragged(), nullptr);
  log.clear();

  w.mouseMove(301, 300);
  EXPECT_THAT(log, ElementsAre("A exit", "B enter", "B move 81,120"));
  log.clear();
  w.mouseDown(MouseButton::left);
  w.mouseUp(MouseButton::left);
  EXPECT_THAT(log, ElementsAre("B click 81,120", "A focusExit", "B focusEnter"));
  log.clear();

  // A click that nothing handles takes the focus away.
  w.mouseMove(800, 20);
  w.mouseDown(MouseButton::right);
  EXPECT_EQ(c.focused(), nullptr);
  w.mouseUp(MouseButton::right);
  w.mouseMove(260, 200);
  log.clear();
  w.mouseLeave();
  EXPECT_THAT(log, ElementsAre("B exit"));
  EXPECT_EQ(c.hovered(), nullptr);
}

}  // namespace
}  // namespace vexel::gui
