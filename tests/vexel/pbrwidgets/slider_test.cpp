// The slider through injected events, its buffered drawing pixel by pixel, and the slider
// logic that value labels embed.
#include "vexel/pbrwidgets/slider.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "vexel/pbrwidgets/sliderlogic.h"
#include "widget_testkit.h"

namespace vexel::pbrwidgets {
namespace {

using graphics::OwnedImage;
using testkit::ParamHost;
using testkit::WidgetGUI;
using ::testing::ElementsAre;
namespace Keys = window::MouseKeyFlags;

constexpr IntRect kRect{20, 20, 40, 120};  // 20 x 100

struct SliderRig : ::testing::Test {
  ParamHost params;
  WidgetGUI gui;
  UISlider* slider = nullptr;
  void build(UISlider::Param p) {
    slider = gui.place(createObject<UISlider>(&gui.uiContext(), p), kRect);
    gui.open();
    params.take();
  }
  void dragBy(int32_t fromY, int32_t dy, int32_t step, uint32_t keys = 0) {
    gui.move(30, fromY, keys);
    gui.press(keys);
    for (int32_t y = fromY; y != fromY + dy;) gui.move(30, y += step, keys | Keys::left);
  }
};

TEST_F(SliderRig, OneHeightOfDragIsTheWholeRangeInOneGesture) {
  auto* p = params.addFloat(0.0, 1.0, 0.2);
  build(p);
  gui.move(30, 100);
  params.take();
  gui.press();
  for (int32_t y = 100; y > 50; y -= 25) gui.move(30, y - 25, Keys::left);
  gui.release();
  EXPECT_THAT(params.take(),
              ElementsAre("host begin 0", "host automate 0 0.45", "host automate 0 0.7", "host end 0"));
  dragBy(50, 10, 10, Keys::shift);  // a tenth with shift, for this move alone
  EXPECT_NEAR(p->getNormalized(), 0.69, 1e-6);
  gui.release();
}

TEST_F(SliderRig, AnIntegerStepsOnlyOnceTheMovesAddUpToHalfAStep) {
  IntegerParameter* i = params.addInteger(0, 10, 5);
  build(i);
  dragBy(70, -4, -1);  // 0.04 of the range: below half a step of 0.1
  EXPECT_EQ(i->value(), 5);
  EXPECT_NEAR(slider->integerRemainder(), 0.04f, 1e-6f);
  gui.move(30, 64, Keys::left);
  gui.move(30, 63, Keys::left);
  EXPECT_EQ(i->value(), 6);
  gui.release();
  EXPECT_EQ(slider->integerRemainder(), 0.0f);
}

TEST_F(SliderRig, ANewDragAfterPinningAtZeroRespondsToItsFirstMove) {
  auto* p = params.addFloat(0.0, 1.0, 0.1);
  build(p);
  dragBy(60, 50, 10);  // pinned at 0 on the first move at y 70
  EXPECT_EQ(p->getNormalized(), 0.0);
  gui.release();
  dragBy(100, -5, -5);  // from below the old clamp point
  EXPECT_NEAR(p->getNormalized(), 0.05, 1e-6);
  gui.release();
}

TEST_F(SliderRig, WheelAndResets) {
  struct Case {
    bool integer;
    int32_t notches;
    uint32_t keys;
    double expected;  // normalized
  };
  const Case cases[] = {{false, 1, 0, 0.5 + 1.0 / 30},
                        {false, -1, Keys::control, 0.5 - 0.1f / 30},
                        {true, 1, 0, 0.6},
                        {true, -1, Keys::shift, 0.4}};
  for (const Case& c : cases) {
    ParamHost host;
    WidgetGUI g;
    Parameter* p = c.integer ? static_cast<Parameter*>(host.addInteger(0, 10, 5)) : host.addFloat();
    g.place(createObject<UISlider>(&g.uiContext(), UISlider::Param(p)), kRect);
    g.open();
    EXPECT_TRUE(g.wheel(30, 70, c.notches, c.keys));
    EXPECT_NEAR(p->getNormalized(), c.expected, 1e-9) << c.integer << " " << c.notches;
  }
  auto* p = params.addFloat(0.0, 1.0, 0.3);
  build(p);
  p->setFromGUI(0.9);
  gui.click(30, 70, 0, true);
  EXPECT_DOUBLE_EQ(p->value(), 0.3);
  p->setFromGUI(0.9);
  gui.move(30, 70);
  gui.headless().doubleClick(gui::MouseButton::left, Keys::left);
  gui.release();
  EXPECT_DOUBLE_EQ(p->value(), 0.3);
}

// ---- Pixel vectors: the buffered drawing into buffers prepared as the base prepares them.

struct SliderBuffers {
  OwnedImage<RGBA8> diffuse, material;
  OwnedImage<L16> depth;
  OwnedImage<L8> opacity[3];
  SliderBuffers(UISlider& s, int32_t w, int32_t h) {
    diffuse.setSize(w, h);
    material.setSize(w, h);
    depth.setSize(w, h);
    for (auto& o : opacity) o.setSize(w, h);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        diffuse.at(x, y) = material.at(x, y) = {128, 128, 128, 0};
        depth.at(x, y) = 15000;
        for (auto& o : opacity) o.at(x, y) = 0;
      }
    s.drawBufferedPBR(diffuse.view(), depth.view(), material.view(), opacity[0].view(), opacity[1].view(),
                      opacity[2].view());
  }
  // Rows of column x whose material opacity is set: the handle.
  std::vector<int32_t> handleRows(int32_t x) const {
    std::vector<int32_t> rows;
    for (int32_t y = 0; y < opacity[2].height; ++y)
      if (opacity[2].at(x, y) == 255) rows.push_back(y);
    return rows;
  }
};

TEST(SliderPixels, HandleTravelsFromTheBottomEdgeToTheTopEdge) {
  ParamHost params;
  WidgetGUI gui;
  auto* p = params.addFloat(0.0, 1.0, 0.0);
  auto* s = gui.place(createObject<UISlider>(&gui.uiContext(), p), {0, 0, 20, 100});
  const std::vector<int32_t> bottom = SliderBuffers(*s, 20, 100).handleRows(10);
  ASSERT_EQ(bottom.size(), 25u);
  EXPECT_EQ(bottom.back(), 99);
  p->setFromGUI(1.0);
  const std::vector<int32_t> top = SliderBuffers(*s, 20, 100).handleRows(10);
  ASSERT_EQ(top.size(), 25u);
  EXPECT_EQ(top.front(), 0);
}

TEST(SliderPixels, DepthBandsTrackAndTrail) {
  ParamHost params;
  WidgetGUI gui;
  auto* p = params.addFloat(0.0, 1.0, 1.0);
  auto* s = gui.place(createObject<UISlider>(&gui.uiContext(), p), {0, 0, 20, 100});
  {
    SliderBuffers b(*s, 20, 100);  // handle rows 0 .. 25, quarter points 6, 12, 19
    const int32_t rows[] = {0, 6, 12, 19, 22};
    const L16 expected[] = {15000, 65535, 51400, 65535, 40267};
    for (int32_t k = 0; k < 5; ++k) EXPECT_EQ(b.depth.at(10, rows[k]), expected[k]) << rows[k];
    // The track, columns 8 .. 12 and rows 11 .. 89, is sunk to its depth and opaque in
    // diffuse and depth only; beside it nothing shows.
    EXPECT_EQ(b.depth.at(8, 60), 30000);
    EXPECT_EQ(b.opacity[0].at(11, 60), 255);
    EXPECT_EQ(b.opacity[2].at(11, 60), 0);
    EXPECT_EQ(b.opacity[0].at(12, 60), 0);
    EXPECT_EQ(b.opacity[0].at(10, 10), 255);  // under the handle
    EXPECT_EQ(b.opacity[1].at(2, 10), 0);     // beside the handle
  }
  // Base 0.5 and value 0.25: the lit span runs from the value up to the middle, rows 50 .. 70,
  // in the below-base colour.
  s->trailBase = 0.5f;
  s->trailLitBelowBase = {10, 20, 30, 40};
  p->setFromGUI(0.25);
  {
    SliderBuffers b(*s, 20, 100);
    EXPECT_EQ(b.diffuse.at(9, 50), (RGBA8{10, 20, 30, 40}));
    EXPECT_EQ(b.diffuse.at(9, 49), s->trailUnlit);
    EXPECT_EQ(b.diffuse.at(9, 84), s->trailUnlit);
  }
  // An unknown handle style leaves the handle at the buffer's initial depth.
  s->handleStyle = 4;
  SliderBuffers b(*s, 20, 100);
  EXPECT_EQ(b.depth.at(4, 60), 15000);
  EXPECT_EQ(b.opacity[1].at(4, 60), 255);
}

TEST(SliderLogicTest, DragsWheelsAndResetsAFloat) {
  ParamHost params;
  WidgetGUI gui;
  auto* p = params.addFloat(0.0, 1.0, 0.5);
  UIElement* owner = gui.place(createObject<UIElement>(&gui.uiContext(), 0u), {0, 0, 50, 200});
  SliderLogic logic(*owner, p);
  const MouseState none{}, alt{.alt = true}, fine{.ctrl = true};
  params.take();
  EXPECT_EQ(logic.onMouseClick(3, 4, 0, false, none), gui::ClickResult::startDrag);
  EXPECT_THAT(params.take(), ElementsAre("host begin 0"));
  EXPECT_EQ(logic.lastX, 3);
  logic.onMouseDrag(3, 24, 0, -20, none, 2.0f);  // -20 / 200 x 2 = +0.2
  EXPECT_NEAR(p->getNormalized(), 0.7, 1e-6);
  logic.onMouseDrag(3, 44, 0, 20, fine, 2.0f);
  EXPECT_NEAR(p->getNormalized(), 0.68, 1e-6);
  logic.onMouseDrag(3, 44, 0, 5, alt, 2.0f);
  EXPECT_DOUBLE_EQ(p->getNormalized(), 0.5);
  EXPECT_EQ(logic.lastY, 44);
  p->endParamEdit();
  params.take();
  EXPECT_TRUE(logic.onMouseWheel(0, 0, 0, 2, none, 10.0f));
  EXPECT_NEAR(p->getNormalized(), 0.7, 1e-9);
  EXPECT_THAT(params.take(), ElementsAre("host begin 0", "host automate 0 0.7", "host end 0"));
  logic.onMouseClick(0, 0, 0, true, none);
  EXPECT_DOUBLE_EQ(p->getNormalized(), 0.5);
}

}  // namespace
}  // namespace vexel::pbrwidgets
