/*
 * Drives a whole GUI on a headless window and checks how it opens, resizes, reopens and refuses
 * impossible input. A window size goes in, the constraints pick a UI size that is centred in the
 * window or cut by it, and a frame then lights the UI and copies it to the window buffer, so pixel
 * checks come after a frame or paint. A scripted host records the calls it gets during a resize,
 * and the log shared by the elements shows where keys went.
 */
#include "vexel/gui/graphics.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "vexel/gui/test_gui.h"

namespace vexel::gui {
namespace {

using testkit::EventLog;
using testkit::TestGUI;
using ::testing::ElementsAre;

// The host's side of the resize protocol, answering as configured.
class FakeClient : public client::IClient {
 public:
  FakeClient(int32_t daw, int32_t format) : daw_(daw), format_(format) {}
  bool requestResize(int32_t w, int32_t h) override {
    // Logged before the nested size query, so the order of entries shows that the query happens
    // inside the request.
    calls.push_back("request " + std::to_string(w) + "x" + std::to_string(h));
    if (gui) {
      int32_t dw, dh;
      gui->getDesiredGUISize(&dw, &dh);
      calls.push_back("desired " + std::to_string(dw) + "x" + std::to_string(dh));
    }
    return grants;
  }
  bool notifyResized() override {
    calls.push_back("notified");
    return true;
  }
  client::DAW getDAW() override { return client::DAW(daw_); }
  client::PluginFormat getPluginFormat() override { return client::PluginFormat(format_); }

  std::vector<std::string> calls;
  bool grants = false;
  // Must be set for requestResize to ask back for the desired size; while null, just the request
  // itself is logged.
  GUIGraphics* gui = nullptr;

 private:
  int32_t daw_, format_;
};

// Takes window coordinates, not UI coordinates, so the surround can be read too. The pixel is
// returned by value and stays usable after the window is replaced.
RGBA8 windowPixel(TestGUI& gui, int32_t x, int32_t y) { return gui.headless().buffer().at(x, y); }

TEST(GUIGraphics, A1000By700WindowCentresA927By657UIInBlack) {
  EventLog log;
  TestGUI gui(&log);
  gui.openUI(nullptr, nullptr, nullptr, WindowBackend::headless);
  ASSERT_TRUE(gui.nativeWindowResize(1000, 700));
  // The UI sizes expected in these tests fit multiples of 103 x 73: nine give 927 x 657, while ten
  // would need 1030 x 730 and no longer fit a 1000 x 700 window.
  EXPECT_EQ(gui.uiSize(), (UISize{927, 657}));
  // The spare 73 x 43 pixels are halved and rounded down, giving the offset (36, 21); the far
  // edges are 36 + 927 = 963 and 21 + 657 = 678.
  EXPECT_EQ(gui.uiRect(), (IntRect{36, 21, 963, 678}));
  EXPECT_EQ(gui.position(), (IntRect{0, 0, 927, 657}));
  gui.frame();
  const RGBA8 black{0, 0, 0, 255};
  // Points right at the edges: x1 and y1 are exclusive, so column 963 and row 678 are already
  // surround, as are column 35 and row 20.
  for (auto [x, y] : {std::pair{0, 0}, {35, 300}, {963, 300}, {500, 20}, {500, 678}, {999, 699}})
    EXPECT_EQ(windowPixel(gui, x, y), black) << x << "," << y;
  // Inside, the UI is lit and converted to BGRA: never the black surround.
  for (auto [x, y] : {std::pair{36, 21}, {962, 677}, {500, 300}}) EXPECT_NE(windowPixel(gui, x, y), black);
  EXPECT_FALSE(gui.fullWindowDirty());
  EXPECT_FALSE(gui.clearWindowPending());
}

TEST(GUIGraphics, WindowSmallerThanTheSmallestUIShowsItsTopLeft) {
  EventLog log;
  TestGUI gui(&log);
  gui.openUI(nullptr, nullptr, nullptr, WindowBackend::headless);
  gui.nativeWindowResize(600, 400);
  EXPECT_EQ(gui.uiSize(), (UISize{618, 438}));
  // The UI keeps its smallest size and the rectangle is cut to the window, instead of starting at
  // a negative offset to stay centred.
  EXPECT_EQ(gui.uiRect(), (IntRect{0, 0, 600, 400}));
}

TEST(GUIGraphics, SizeQueriesAnswerFromTheConstraints) {
  EventLog log;
  TestGUI gui(&log);
  int32_t w = 1, h = 1;
  // Too small a size is raised to 0.75 times the default 824 x 584, and too large a one below is
  // lowered to 2.5 times it.
  gui.getNearestValidSize(w, h);
  EXPECT_EQ(w, 618);
  EXPECT_EQ(h, 438);
  w = h = 32768;
  gui.getNearestValidSize(w, h);
  EXPECT_EQ(w, 2060);
  EXPECT_EQ(h, 1460);
  EXPECT_TRUE(gui.isResizeable());
  EXPECT_TRUE(gui.preservesAspectRatio());
  EXPECT_EQ(gui.getDefaultSizePair(), (UISize{824, 584}));
  gui.getGUISize(&w, &h);
  EXPECT_EQ(w, 824);
  EXPECT_EQ(h, 584);
  // Closed: a new size cannot be asked of a window.
  EXPECT_TRUE(gui.nativeWindowResize(824, 584));
  EXPECT_FALSE(gui.nativeWindowResize(900, 600));
}

TEST(GUIGraphics, ResizeRequestsFollowTheHostsProtocol) {
  EventLog log;
  TestGUI gui(&log);
  FakeClient host(7, 6);  // the FL Studio binding: refuses, wants to be told afterwards
  host.gui = &gui;
  gui.openUI(nullptr, nullptr, &host, WindowBackend::headless);

  // Asking for the current size succeeds without troubling the host.
  EXPECT_TRUE(gui.requestUIResize(824, 584));
  EXPECT_TRUE(host.calls.empty());

  EXPECT_TRUE(gui.requestUIResize(1030, 730));
  // While the request is pending, the desired size is already the new one. As this host returns
  // false, the GUI resizes its own window and notifies the host afterwards.
  EXPECT_THAT(host.calls, ElementsAre("request 1030x730", "desired 1030x730", "notified"));
  EXPECT_EQ(gui.headless().width(), 1030);
  EXPECT_EQ(gui.uiSize(), (UISize{1030, 730}));
  int32_t w, h;
  gui.getDesiredGUISize(&w, &h);
  EXPECT_EQ(w, 1030);
  EXPECT_EQ(h, 730);

  // A host that resizes the window itself after granting the request.
  FakeClient resizingHost(0, 1);
  resizingHost.grants = true;
  gui.openUI(nullptr, nullptr, &resizingHost, WindowBackend::headless);
  EXPECT_TRUE(gui.requestUIResize(700, 500));
  EXPECT_THAT(resizingHost.calls, ElementsAre("request 700x500"));
  // Once the host has granted the request, the window is left for it to resize, so the width is
  // still that of the earlier resize, which also survived reopening. The desired size falls back
  // to this width too, not to the 700 asked for.
  EXPECT_EQ(gui.headless().width(), 1030);
  gui.getDesiredGUISize(&w, &h);
  EXPECT_EQ(w, 1030);
}

TEST(GUIGraphics, HostKeysReachTheTreeOnlyForHostKind1) {
  EventLog log;
  TestGUI gui(&log);
  FakeClient other(7, 6);
  gui.openUI(nullptr, nullptr, &other, WindowBackend::headless);
  EXPECT_FALSE(gui.onHostKeyEvent(false, Key::space));
  // The refused key must not have reached any logging element.
  EXPECT_TRUE(log.empty());
  FakeClient keyHost(1, 6);
  gui.openUI(nullptr, nullptr, &keyHost, WindowBackend::headless);
  gui.plateB->handlesKeys = true;
  EXPECT_TRUE(gui.onHostKeyEvent(true, Key::enter));
  // Keys walk the tree in insertion order: A declines, B takes it.
  EXPECT_THAT(log, ElementsAre("A keyUp 68", "B keyUp 68"));
}

TEST(GUIGraphics, ReopeningReplacesTheWindowAndRedrawsTheWholeUI) {
  EventLog log;
  TestGUI gui(&log);
  gui.openAndRender();
  window::IWindow* first = gui.window();
  // Kept just to compare addresses: reopening at an unchanged size has to reuse the same pixel
  // storage.
  RGBA8* buffer = gui.headless().buffer().pixels;
  const RGBA8 corner = windowPixel(gui, 0, 0);
  // Opening again at the same size: no clear of the window buffer, but the whole root is marked.
  gui.openUI(nullptr, nullptr, nullptr, WindowBackend::headless);
  EXPECT_NE(gui.window(), nullptr);
  EXPECT_EQ(gui.headless().buffer().pixels, buffer);
  // Ticking and painting are separate steps here, so the dirty rectangles can be inspected before
  // they are drawn.
  gui.headless().advanceClock(15);
  gui.headless().tick();
  EXPECT_FALSE(gui.clearWindowPending());
  EXPECT_THAT(std::vector<IntRect>(gui.pbrRects().begin(), gui.pbrRects().end()),
              ElementsAre(IntRect{0, 0, 824, 584}));
  gui.headless().paint();
  EXPECT_EQ(windowPixel(gui, 0, 0), corner);
  (void)first;
  gui.closeUI();
  EXPECT_EQ(gui.window(), nullptr);
}

TEST(GUIGraphicsDeath, BackEnd4IsFatal) {
  EventLog log;
  TestGUI gui(&log);
  // EXPECT_DEATH runs its statement in a child process, so the GUI here is still unopened when the
  // second value is tried.
  EXPECT_DEATH(gui.openUI(nullptr, nullptr, nullptr, 4), "");
  EXPECT_DEATH(gui.openUI(nullptr, nullptr, nullptr, -1), "");
}

TEST(GUIGraphicsDeath, AWindowBufferWhoseBytesOverflowIsFatal) {
  EventLog log;
  TestGUI gui(&log);
  // About 2^62 pixels of four bytes each come to nearly 2^64 bytes, beyond a signed 64-bit count.
  EXPECT_DEATH(gui.onResized(INT32_MAX, INT32_MAX), "");
}

#ifndef _WIN32
TEST(GUIGraphics, WithoutAWindowSystemTheNativeBackEndsAreHeadless) {
  EventLog log;
  TestGUI gui(&log);
  for (int32_t backend : {WindowBackend::native, WindowBackend::nativeAlso}) {
    const intptr_t handle = gui.openUI(nullptr, nullptr, nullptr, backend);
    ASSERT_NE(dynamic_cast<window::HeadlessWindow*>(gui.window()), nullptr);
    EXPECT_EQ(handle, reinterpret_cast<intptr_t>(gui.window()->nativeHandle()));
  }
}
#endif

std::vector<uint16_t> depthLevel0WithBorder(TestGUI& gui) {
  OwnedImage<L16>& d = gui.depthMap().level(0);
  std::vector<uint16_t> samples;
  // Rows -1 and height are included, so the border above and below is compared as well. At 824 x
  // 584 this gives 586 rows of 827 samples.
  for (int32_t y = -1; y <= d.height; ++y)
    for (int32_t x = -1; x < d.width + 2; ++x) samples.push_back(d.at(x, y));
  return samples;
}

TEST(GUIGraphics, WindowOnlyResizeKeepsTheMapsLayoutAndContent) {
  EventLog log;
  TestGUI gui(&log);
  gui.openAndRender();
  const std::vector<uint16_t> before = depthLevel0WithBorder(gui);
  const int32_t pitch = gui.depthMap().level(0).pitch;
  // No frame runs between this and the comparison, so equal samples mean the resize itself left
  // the maps alone, not that they were redrawn to the same values.
  ASSERT_TRUE(gui.nativeWindowResize(830, 590));  // the UI stays 824 x 584
  EXPECT_EQ(gui.uiSize(), (UISize{824, 584}));
  EXPECT_EQ(gui.depthMap().level(0).pitch, pitch);
  EXPECT_EQ(gui.depthMap().level(0).border, 1);
  EXPECT_EQ(depthLevel0WithBorder(gui), before);
}

// The root marks nothing itself here, so only what the resize adds is redrawn; the checker
// comes from a background element of the smallest UI's size.
void openWithBackground(TestGUI& gui) {
  auto* background = createObject<UIElement>(&gui.uiContext(), ElementFlags::pbr);
  background->setPosition({0, 0, 618, 438});
  // Below the default z order, so that it draws beneath the other elements; it is added before the
  // first render to be part of that frame.
  background->setZOrder(-1);
  gui.addChild(background);
  gui.openAndRender();
}

TEST(GUIGraphics, GrowingTheWindowDrawsTheNewlyVisibleUI) {
  EventLog log;
  TestGUI cut(&log, testkit::editorConstraints(), 0);
  openWithBackground(cut);
  cut.nativeWindowResize(600, 400);  // shows the top-left 600 x 400 of a 618 x 438 UI
  cut.frame();
  // The UI size does not change in this step, so columns 600 to 617 and rows 400 to 437 are
  // redrawn only if the resize marks them as newly visible. Otherwise they would differ from the
  // GUI below, which goes to this size directly.
  cut.nativeWindowResize(618, 438);  // the same UI, now whole
  cut.frame();

  TestGUI whole(&log, testkit::editorConstraints(), 0);
  openWithBackground(whole);
  whole.nativeWindowResize(618, 438);
  whole.frame();
  const ImageRef<RGBA8> a = cut.headless().screen(), b = whole.headless().screen();
  // Stops the test on unequal widths, because the loop reads b within the bounds of a.
  ASSERT_EQ(a.width, b.width);
  int64_t differing = 0;
  for (int32_t y = 0; y < a.height; ++y)
    for (int32_t x = 0; x < a.width; ++x) differing += a.at(x, y) != b.at(x, y);
  EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace vexel::gui
