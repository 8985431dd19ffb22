// The XY pad through injected events: the mapping of its corners, fine mode, axis locks,
// the enable parameter, pads too small for any travel, and its wash.
#include "tolvar/gui/xycontroller.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "controls_testkit.h"
#include "vexel/window/messagetranslation.h"

namespace tolvar::gui {
namespace {

using testkit::NamedParams;
using vexel::createObject;
using vexel::client::LinearFloatParameter;
using vexel::pbrwidgets::testkit::WidgetGUI;
namespace MouseKeyFlags = vexel::window::MouseKeyFlags;
using vexel::graphics::OwnedImage;
using ::testing::ElementsAre;

// Pads at (20, 20); their travel runs from 4 to size - 5.
struct PadRig : ::testing::Test {
  NamedParams params;
  WidgetGUI gui;
  LinearFloatParameter* feedback = params.make<LinearFloatParameter>("Feedback", "%", 0.0, 100.0, 40.0);
  LinearFloatParameter* mix = params.make<LinearFloatParameter>("Delay Mix", "%", 0.0, 100.0, 20.0);
  BoolParameter* enable = params.make<BoolParameter>("Delay Enable", false);
  UIXYController* pad = nullptr;

  UIXYController* build(int32_t w = 100, int32_t h = 60, BoolParameter* en = nullptr) {
    pad = gui.place(createObject<UIXYController>(&gui.uiContext(), feedback, mix, en), {20, 20, 20 + w, 20 + h});
    gui.open();
    params.take();
    return pad;
  }
  double x() const { return feedback->getNormalized(); }
  double y() const { return mix->getNormalized(); }
  void pressRight(uint32_t keys = 0) {
    gui.headless().mouseDown(vexel::gui::MouseButton::right, keys | MouseKeyFlags::right);
  }
};

TEST_F(PadRig, TheTravelsCornersMapToTheEndsAndPointsBeyondClamp) {
  build(101, 61);  // travels of 92 and 52 pixels
  struct Case {
    int32_t x, y;
    double nx, ny;
  } cases[] = {{4, 4, 0.0, 1.0}, {96, 56, 1.0, 0.0}, {0, 0, 0.0, 1.0}, {100, 60, 1.0, 0.0}, {4 + 46, 4 + 13, 0.5, 0.75}};
  for (const Case& c : cases) {
    gui.click(20 + c.x, 20 + c.y);
    EXPECT_NEAR(x(), c.nx, 1e-6) << c.x << "," << c.y;
    EXPECT_NEAR(y(), c.ny, 1e-6) << c.x << "," << c.y;
  }
}

// Both edits open at the click, Y set before X, and both closed when the drag ends.
TEST_F(PadRig, AClickOpensBothEditsUntilTheDragEnds) {
  build();
  gui.move(20 + 4, 20 + 4);
  gui.press();
  EXPECT_THAT(params.take(), ElementsAre("host begin 100", "host begin 101", "host automate 101 1", "host automate 100 0"));
  EXPECT_TRUE(feedback->isBeingEdited() && mix->isBeingEdited());
  gui.release();
  EXPECT_THAT(params.take(), ElementsAre("host end 100", "host end 101"));
}

// A tenth of the height vertically and a fifth of the width horizontally, upward positive.
TEST_F(PadRig, ShiftDragsAreFine) {
  build(200, 100);
  gui.move(120, 70);
  gui.press();
  const double x0 = x(), y0 = y();
  gui.move(130, 70, MouseKeyFlags::left | MouseKeyFlags::shift);
  EXPECT_NEAR(x() - x0, 0.01, 1e-6);
  EXPECT_NEAR(y() - y0, 0.0, 1e-7);
  gui.move(130, 80, MouseKeyFlags::left | MouseKeyFlags::shift);
  EXPECT_NEAR(x() - x0, 0.01, 1e-6);
  EXPECT_NEAR(y() - y0, -0.01, 1e-6);
  gui.release();
}

TEST_F(PadRig, AltClicksSetTheDefaultsAndAltDragsChangeNothing) {
  build();
  gui.move(30, 30, 0, true);
  gui.press(0, true);
  EXPECT_NEAR(feedback->value(), 40.0, 1e-4);
  EXPECT_NEAR(mix->value(), 20.0, 1e-4);
  gui.move(90, 70, MouseKeyFlags::left, true);
  EXPECT_NEAR(feedback->value(), 40.0, 1e-4);
  gui.release();
}

// The right button holds X (only Y moves); with ctrl it holds Y. The guide shows during the drag.
TEST_F(PadRig, RightButtonDragsMoveOneAxisWithAGuideLine) {
  build();
  pad->axisLocking = true;
  gui.click(70, 50);
  const double x0 = x();

  gui.move(30, 30);
  pressRight();
  EXPECT_TRUE(pad->lockX());
  gui.move(90, 100, MouseKeyFlags::right);
  EXPECT_DOUBLE_EQ(x(), x0);
  EXPECT_NEAR(y(), 0.0, 1e-6);
  OwnedImage<RGBA8> during, after;
  testkit::drawRawOnDark(*pad, during);
  gui.headless().mouseUp(vexel::gui::MouseButton::right);
  testkit::drawRawOnDark(*pad, after);
  // The vertical guide runs through the handle from 10% to 90% of the height.
  const int32_t hx = int32_t(pad->pixelX(float(x())));
  EXPECT_TRUE(!(during.at(hx, 10) == after.at(hx, 10)) || !(during.at(hx + 1, 10) == after.at(hx + 1, 10)));
  EXPECT_TRUE(during.at(hx, 3) == after.at(hx, 3));

  gui.move(30, 30, MouseKeyFlags::control);
  pressRight(MouseKeyFlags::control);
  EXPECT_TRUE(pad->lockY());
  gui.move(125, 30, MouseKeyFlags::right | MouseKeyFlags::control);
  EXPECT_NEAR(x(), 1.0, 1e-6);
  EXPECT_NEAR(y(), 0.0, 1e-6);  // held where the drag before left it
  gui.headless().mouseUp(vexel::gui::MouseButton::right);
}

TEST_F(PadRig, TheFirstClickSwitchesTheEnableParameterOnAndTellsTheHost) {
  build(100, 60, enable);
  gui.move(20 + 4, 20 + 4);
  gui.press();
  EXPECT_TRUE(enable->value());
  EXPECT_THAT(params.take(), ElementsAre("host begin 102", "host automate 102 1", "host end 102", "host begin 100",
                                         "host begin 101", "host automate 101 1", "host automate 100 0"));
  gui.release();
  params.take();
  gui.click(30, 30);
  EXPECT_THAT(params.take(), ::testing::Not(::testing::Contains("host begin 102")));
}

// The wash: 0.005 of white while enabled; disabled, 0.02 while hovered and nothing otherwise.
TEST_F(PadRig, TheWashShowsWhetherThePadIsEnabled) {
  build(100, 60, enable);
  auto corner = [&] {
    OwnedImage<RGBA8> picture;
    testkit::drawRawOnDark(*pad, picture, {0, 0, 0, 0});
    return picture.at(99, 0);
  };
  EXPECT_EQ(corner(), (RGBA8{0, 0, 0, 0}));
  gui.uiContext().setHovered(pad);
  EXPECT_EQ(corner(), (RGBA8{5, 5, 5, 5}));  // coverage 0.02 is the byte 5
  enable->setFromHost(1.0);
  EXPECT_EQ(corner(), (RGBA8{1, 1, 1, 1}));
}

// Pads of 9 pixels or less have no travel: every point maps to the middle, never to NaN.
TEST_F(PadRig, PadsWithoutTravelMapToTheMiddle) {
  for (int32_t side : {1, 2, 9}) {
    NamedParams local;
    auto* px = local.make<LinearFloatParameter>("X", "", 0.0, 1.0, 0.3);
    auto* py = local.make<LinearFloatParameter>("Y", "", 0.0, 1.0, 0.3);
    UIXYController p(&gui.uiContext(), px, py, nullptr);
    p.setPosition({0, 0, side, side});
    for (int32_t at : {0, side - 1, side}) {
      EXPECT_EQ(p.normalizedX(float(at)), 0.5f) << side;
      EXPECT_EQ(p.normalizedY(float(at)), 0.5f) << side;
    }
    EXPECT_TRUE(std::isfinite(p.pixelX(0.7f)) && std::isfinite(p.pixelY(0.7f)));
    p.onMouseClick(0, 0, 0, false, {});
    p.onMouseDrag(side, side, 3, 3, {});
    p.onStopDrag();
    EXPECT_DOUBLE_EQ(px->value(), 0.5);
    EXPECT_DOUBLE_EQ(py->value(), 0.5);
  }
  UIXYController ten(&gui.uiContext(), feedback, mix, nullptr);
  ten.setPosition({0, 0, 10, 10});
  EXPECT_EQ(ten.normalizedX(4.0f), 0.0f);
  EXPECT_EQ(ten.normalizedX(5.0f), 1.0f);
}

}  // namespace
}  // namespace tolvar::gui
