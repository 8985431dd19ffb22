// The editor through the real plug-in library, opened by the simulated host's message:
// its size answers, a knob drag, a button click and a click in the panorama reach the
// parameters and the host, closing and reopening keeps them, and destroying the plug-in
// with its editor open is clean. Natively the library opens the headless window, whose
// events the test injects.
#include <gtest/gtest.h>

#include <vector>

#include "halverd/editor_layout.h"
#include "halverd/halverd_param.h"
#include "halverd/loaded_plugin_test.h"
#include "vexel/flp/types.h"
#include "vexel/window/headlesswindow.h"
#include "vexel/window/messagetranslation.h"

namespace halverd {
namespace {

using vexel::window::HeadlessWindow;
namespace L = layout;

class EditorThroughTheHost : public LoadedPluginTest {
 protected:
  void SetUp() override {
    LoadedPluginTest::SetUp();
    plug.dispatch(vexel::flp::kMsgBlockSize, 0, 512);
    plug.dispatch(vexel::flp::kMsgSampleRate, 0, 48000);
  }

  HeadlessWindow* open() {
    plug.dispatch(vexel::flp::kMsgShowEditor, 0, 0x10010);
    auto* window = reinterpret_cast<HeadlessWindow*>(plug.object()->editorWindow);
    if (window) frame(*window);
    return window;
  }
  static void frame(HeadlessWindow& w) {
    w.advanceClock(15);
    w.tick();
    w.paint();
  }
  static void press(HeadlessWindow& w, int32_t x, int32_t y) {
    w.mouseMove(x, y);
    w.mouseDown(vexel::gui::MouseButton::left, vexel::window::MouseKeyFlags::left);
  }
  static void click(HeadlessWindow& w, int32_t x, int32_t y) {
    press(w, x, y);
    w.mouseUp(vexel::gui::MouseButton::left);
    frame(w);
  }
  void renderBlock() {
    std::vector<float> in(1024, 0.1f), out(1024);
    plug.renderEffect(in.data(), out.data(), 512);
  }
};

TEST_F(EditorThroughTheHost, OpensAtTheHostsMessageAndAnswersItsSizes) {
  int32_t limits[4] = {-7, -7, -7, -7}, pair[2] = {-7, -7};
  plug.dispatch(vexel::flp::kMsgEditorSizeLimits, reinterpret_cast<intptr_t>(limits), reinterpret_cast<intptr_t>(pair));
  EXPECT_EQ(limits[0], 618);
  EXPECT_EQ(limits[1], 438);
  EXPECT_EQ(limits[2], 2060);
  EXPECT_EQ(limits[3], 1460);
  EXPECT_EQ(pair[0], 1);
  EXPECT_EQ(pair[1], 1);
  HeadlessWindow* w = open();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->width(), 824);
  EXPECT_EQ(w->height(), 584);
  close();
  EXPECT_EQ(plug.object()->editorWindow, 0);
}

TEST_F(EditorThroughTheHost, GesturesReachTheParametersAndTheHost) {
  HeadlessWindow* w = open();
  ASSERT_NE(w, nullptr);
  renderBlock();

  // An upward drag on the Stereo Width knob widens the image.
  const float widthBefore = value(kStereoWidth);
  const L::DesignRect& knob = L::rectOf(kStereoWidth);
  const int32_t kx = int32_t(knob.centreX()), ky = int32_t(knob.centreY());
  press(*w, kx, ky);
  // The frame after each step redraws the knob.
  bool knobRedrawn = true;
  for (int32_t dy = 5; dy <= 40; dy += 5) {
    w->mouseMove(kx, ky - dy, vexel::window::MouseKeyFlags::left);
    w->advanceClock(15);
    w->tick();
    bool covered = false;
    for (const vexel::gui::IntRect& r : w->invalidRegion())
      covered |= r.x0 <= knob.x0 && r.x1 >= knob.x1 && r.y0 <= knob.y0 && r.y1 >= knob.y1;
    knobRedrawn &= covered;
    w->paint();
  }
  w->mouseUp(vexel::gui::MouseButton::left);
  frame(*w);
  EXPECT_GT(value(kStereoWidth), widthBefore);
  EXPECT_TRUE(hostToldOf(kStereoWidth));
  EXPECT_TRUE(knobRedrawn);

  // The cap labelled "Heaven" selects Heaven (value 3), switching the reverb on.
  const L::PushButton& heaven = L::kRoomAlgorithmButtons[0];
  click(*w, L::rectOf(kRoomAlgorithm).x0 + (heaven.rect.x0 + heaven.rect.x1) / 2,
        L::rectOf(kRoomAlgorithm).y0 + (heaven.rect.y0 + heaven.rect.y1) / 2);
  EXPECT_EQ(plug.exchangeParameter(kRoomAlgorithm, 0, vexel::flp::kExchangeGet), 3);
  EXPECT_EQ(plug.exchangeParameter(kReverbEnable, 0, vexel::flp::kExchangeGet), 1);
  EXPECT_TRUE(hostToldOf(kRoomAlgorithm));

  // Pan and Far have no knob: a click up and to the left in the panorama sets both.
  const float panBefore = value(kPan), farBefore = value(kFar);
  click(*w, L::rectOf(L::Widget::panorama).x0 + 120, L::rectOf(L::Widget::panorama).y0 + 110);
  EXPECT_LT(value(kPan), panBefore);
  EXPECT_NE(value(kFar), farBefore);
  EXPECT_TRUE(hostToldOf(kPan));
  EXPECT_TRUE(hostToldOf(kFar));
  renderBlock();
  EXPECT_TRUE(plug.fpFaults.empty());

  // Closing and reopening keeps every value.
  const float width = value(kStereoWidth), pan = value(kPan);
  close();
  w = open();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(value(kStereoWidth), width);
  EXPECT_EQ(value(kPan), pan);
  EXPECT_EQ(plug.exchangeParameter(kRoomAlgorithm, 0, vexel::flp::kExchangeGet), 3);
  EXPECT_TRUE(host.faults().empty());
}

// TearDown destroys the plug-in with the window still open.
TEST_F(EditorThroughTheHost, DestroyingThePlugInWithItsEditorOpenIsClean) {
  HeadlessWindow* w = open();
  ASSERT_NE(w, nullptr);
  renderBlock();
  frame(*w);
}

}  // namespace
}  // namespace halverd
