// The test editor opened the way the host opens it: through the platform's window inside
// a host window. What the screen shows must be the headless window's frame of the same
// editor, input must reach the elements, and editors close, reopen and run side by side.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "vexel/gui/pbr_testkit.h"
#include "vexel/gui/test_gui.h"
#include "vexel/window/win32_testkit.h"

namespace vexel::gui {
namespace {

using testkit::EventLog;
using testkit::TestGUI;
using ::testing::ElementsAre;
using window::testing::captureClient;
using window::testing::drainQueue;
using window::testing::HeldKey;
using window::testing::pumpTicks;
using window::testing::TestParent;

// The smallest of the editor's scales keeps the pictures small.
constexpr int32_t kWidth = 618, kHeight = 438;

void renderHeadless(OwnedImage<RGBA8>& rgba) {
  EventLog log;
  TestGUI gui(&log);
  gui.openUI(nullptr, nullptr, nullptr, WindowBackend::headless);
  gui.nativeWindowResize(kWidth, kHeight);
  gui.frame();
  const ImageRef<RGBA8> screen = gui.headless().screen();
  rgba.setSize(screen.width, screen.height);
  for (int32_t y = 0; y < rgba.height; ++y)
    for (int32_t x = 0; x < rgba.width; ++x)
      rgba.at(x, y) = window::fromPixelFormat(screen.at(x, y), window::PixelFormat::bgra);
}

const OwnedImage<RGBA8>& expectedFrame() {
  static OwnedImage<RGBA8> frame;
  if (frame.width == 0) renderHeadless(frame);
  return frame;
}

// On a difference both pictures are written to the working directory as
// <name>.actual.png and <name>.expected.png.
void expectShowsTheHeadlessFrame(HWND hwnd, const char* name) {
  OwnedImage<RGBA8> actual;
  captureClient(hwnd, actual);
  const OwnedImage<RGBA8>& expected = expectedFrame();
  ASSERT_EQ(actual.width, expected.width);
  ASSERT_EQ(actual.height, expected.height);
  int64_t differing = 0;
  for (int32_t y = 0; y < actual.height; ++y)
    for (int32_t x = 0; x < actual.width; ++x) {
      const RGBA8 a = actual.at(x, y), e = expected.at(x, y);
      if (a.r != e.r || a.g != e.g || a.b != e.b || a.a != e.a) ++differing;
    }
  if (differing == 0) return;
  testing::writePNG(std::string(name) + ".actual.png", actual.view());
  testing::writePNG(std::string(name) + ".expected.png", expected.view());
  ADD_FAILURE() << name << ": " << differing << " pixels differ; see " << name << ".actual.png";
}

HWND openInWindow(TestGUI& gui, HWND parent) {
  const auto hwnd = reinterpret_cast<HWND>(gui.openUI(parent, nullptr, nullptr, WindowBackend::native));
  EXPECT_TRUE(gui.nativeWindowResize(kWidth, kHeight));
  EXPECT_TRUE(pumpTicks(hwnd, 2));
  return hwnd;
}

void post(HWND hwnd, UINT message, WPARAM wParam, int32_t x, int32_t y) {
  PostMessageW(hwnd, message, wParam, MAKELPARAM(uint16_t(int16_t(x)), uint16_t(int16_t(y))));
  drainQueue();
}

// The leave notices that the real pointer, resting outside the window, brings are left out.
EventLog take(EventLog& log) {
  EventLog events;
  events.swap(log);
  std::erase(events, "A exit");
  std::erase(events, "B exit");
  return events;
}

TEST(Win32GUI, TheScreenShowsTheHeadlessFrame) {
  TestParent host(nullptr, kWidth, kHeight);
  EventLog log;
  TestGUI gui(&log);
  const HWND hwnd = openInWindow(gui, host.hwnd);
  expectShowsTheHeadlessFrame(hwnd, "win32_first_frame");
}

TEST(Win32GUI, PostedInputReachesTheElements) {
  TestParent host(nullptr, kWidth, kHeight);
  EventLog log;
  TestGUI gui(&log);
  const HWND hwnd = openInWindow(gui, host.hwnd);
  log.clear();

  post(hwnd, WM_MOUSEMOVE, 0, 150, 120);
  EXPECT_THAT(take(log), ElementsAre("A enter", "A move 50,20"));
  // The click lands where it happened, not where the pointer last moved.
  post(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, 160, 130);
  EXPECT_THAT(take(log), ElementsAre("A click 60,30", "A beginDrag", "A focusEnter"));
  post(hwnd, WM_MOUSEMOVE, MK_LBUTTON, 300, 300);
  EXPECT_THAT(take(log), ElementsAre("A drag 200,200"));

  POINT p{500, 400};
  ClientToScreen(hwnd, &p);
  PostMessageW(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(MK_LBUTTON, uint16_t(int16_t(-240))), MAKELPARAM(p.x, p.y));
  drainQueue();
  EXPECT_THAT(take(log), ElementsAre("A wheel -2"));

  {
    HeldKey shift(VK_SHIFT);
    PostMessageW(hwnd, WM_KEYDOWN, 'A', 0);
    drainQueue();
  }
  EXPECT_THAT(take(log), ElementsAre("A keyDown 41", "A keyDown 41", "B keyDown 41"));

  post(hwnd, WM_LBUTTONUP, 0, 300, 300);
  EXPECT_THAT(take(log), ElementsAre("A stopDrag"));
  EXPECT_EQ(gui.uiContext().dragged(), nullptr);
  EXPECT_EQ(GetCapture(), nullptr);
  gui.closeUI();
}

TEST(Win32GUI, ClosingAndReopeningShowsTheFrameAgain) {
  TestParent host(nullptr, kWidth, kHeight);
  EventLog log;
  TestGUI gui(&log);
  const HWND first = openInWindow(gui, host.hwnd);
  wchar_t className[64];
  ASSERT_GT(GetClassNameW(first, className, 64), 0);
  gui.closeUI();
  EXPECT_FALSE(IsWindow(first));
  WNDCLASSW c;
  EXPECT_FALSE(GetClassInfoW(GetModuleHandleW(nullptr), className, &c));
  const HWND second = openInWindow(gui, host.hwnd);
  expectShowsTheHeadlessFrame(second, "win32_reopened_frame");
  gui.closeUI();
}

TEST(Win32GUI, TwoEditorsRunSideBySide) {
  TestParent host(nullptr, 2 * kWidth, kHeight);
  TestParent left(host.hwnd, kWidth, kHeight), right(host.hwnd, kWidth, kHeight);
  SetWindowPos(right.hwnd, nullptr, kWidth, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  EventLog leftLog, rightLog;
  TestGUI leftGUI(&leftLog), rightGUI(&rightLog);
  const HWND a = openInWindow(leftGUI, left.hwnd);
  const HWND b = openInWindow(rightGUI, right.hwnd);
  // Both keep ticking while the other is open.
  ASSERT_TRUE(pumpTicks(a, 2));
  ASSERT_TRUE(pumpTicks(b, 2));
  expectShowsTheHeadlessFrame(a, "win32_left_editor");
  expectShowsTheHeadlessFrame(b, "win32_right_editor");
  post(b, WM_LBUTTONDOWN, MK_LBUTTON, 260, 200);
  post(b, WM_LBUTTONUP, 0, 260, 200);
  EXPECT_THAT(take(rightLog), ElementsAre("B click 40,20", "B focusEnter"));
  EXPECT_THAT(take(leftLog), ElementsAre());
  leftGUI.closeUI();
  rightGUI.closeUI();
}

}  // namespace
}  // namespace vexel::gui
