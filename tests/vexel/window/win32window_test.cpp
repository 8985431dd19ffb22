// The Win32 editor window under a real message loop: posted input reaches the listener
// with the right values, sizes, ticks and paints follow the window's rules, and windows
// come and go with their own classes.
#include "vexel/window/win32window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

#include "vexel/window/recording_listener.h"
#include "vexel/window/win32_testkit.h"

namespace vexel::window {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing::captureClient;
using testing::drainQueue;
using testing::HeldKey;
using testing::pumpTicks;
using testing::RecordingListener;
using testing::TestParent;

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// What posted input led to: the timer's and paint's events are left out, and so are the
// leave notices that the real pointer, resting outside the window, brings.
std::vector<std::string> inputEvents(std::vector<std::string> events) {
  std::erase_if(events, [](const std::string& e) {
    return startsWith(e, "animate") || e == "recompute" || e == "dirty?" || startsWith(e, "draw") || e == "exited";
  });
  return events;
}

bool classExists(const wchar_t* name) {
  WNDCLASSW c;
  return GetClassInfoW(GetModuleHandleW(nullptr), name, &c) != 0;
}

struct Win32WindowTest : ::testing::Test {
  RecordingListener listener;
  TestParent host{nullptr, 320, 240, &listener.events};
  std::optional<Win32Window> window;

  Win32WindowTest() { window.emplace(host.hwnd, &listener, 160, 120); }
  HWND hwnd() { return static_cast<HWND>(window->nativeHandle()); }
  void post(UINT message, WPARAM wParam, int32_t x, int32_t y) {
    PostMessageW(hwnd(), message, wParam, MAKELPARAM(uint16_t(int16_t(x)), uint16_t(int16_t(y))));
    drainQueue();
  }
  void postAt(UINT message, WPARAM wParam, LPARAM lParam) {
    PostMessageW(hwnd(), message, wParam, lParam);
    drainQueue();
  }
};

TEST_F(Win32WindowTest, MouseMessagesCarryTheirPositionsButtonsAndModifiers) {
  drainQueue();
  listener.take();
  struct Case {
    UINT message;
    WPARAM wParam;
    int32_t x, y;
    std::vector<std::string> events;
  };
  const Case cases[] = {
      // A click with no move before it lands where it happened.
      {WM_LBUTTONDOWN, MK_LBUTTON, 30, 40, {"click 30,40 b0 L-------"}},
      {WM_MOUSEMOVE, MK_LBUTTON | MK_SHIFT, 35, 45, {"move 35,45 d5,5 L-----S-"}},
      // Captured, the pointer is heard outside the window too, at negative positions.
      {WM_MOUSEMOVE, MK_LBUTTON | MK_CONTROL, -5, -7, {"move -5,-7 d-40,-52 L----C--"}},
      // The capture's loss ends a drag before the release arrives.
      {WM_LBUTTONUP, 0, -5, -7, {"capture cancelled", "release -5,-7 b0 --------"}},
      {WM_RBUTTONDBLCLK, MK_RBUTTON, 10, 11, {"click 10,11 b1 double -R------"}},
      {WM_RBUTTONUP, 0, 10, 11, {"capture cancelled", "release 10,11 b1 --------"}},
      {WM_MBUTTONDOWN, MK_MBUTTON, 1, 2, {"click 1,2 b2 --M-----"}},
      {WM_MBUTTONUP, 0, 1, 2, {"capture cancelled", "release 1,2 b2 --------"}},
      {WM_XBUTTONDOWN, MAKEWPARAM(MK_XBUTTON1, XBUTTON1), 3, 4, {"click 3,4 b3 ---1----"}},
      {WM_XBUTTONUP, MAKEWPARAM(0, XBUTTON1), 3, 4, {"capture cancelled", "release 3,4 b3 --------"}},
      {WM_XBUTTONDBLCLK, MAKEWPARAM(MK_XBUTTON2, XBUTTON2), 5, 6, {"click 5,6 b4 double ----2---"}},
      {WM_XBUTTONUP, MAKEWPARAM(0, XBUTTON2), 5, 6, {"capture cancelled", "release 5,6 b4 --------"}},
  };
  for (const Case& c : cases) {
    post(c.message, c.wParam, c.x, c.y);
    EXPECT_THAT(inputEvents(listener.take()), ElementsAreArray(c.events)) << "message " << c.message;
  }
  {
    HeldKey alt(VK_MENU);
    post(WM_MOUSEMOVE, 0, 7, 8);
  }
  EXPECT_THAT(inputEvents(listener.take()), ElementsAre("move 7,8 d2,2 -------A"));
}

TEST_F(Win32WindowTest, AButtonTakesFocusAndCaptureUntilItIsReleased) {
  post(WM_LBUTTONDOWN, MK_LBUTTON, 30, 40);
  EXPECT_EQ(GetCapture(), hwnd());
  EXPECT_EQ(GetFocus(), hwnd());
  post(WM_LBUTTONUP, 0, 30, 40);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(Win32WindowTest, WheelNotchesArriveAtTheClientPosition) {
  // A top-level window has a caption and a border, so its window and client origins differ.
  RecordingListener topListener;
  Win32Window top(nullptr, &topListener, 200, 150);
  const HWND topHwnd = static_cast<HWND>(top.nativeHandle());
  RECT frame;
  GetWindowRect(topHwnd, &frame);
  POINT origin{0, 0};
  ClientToScreen(topHwnd, &origin);
  ASSERT_NE(origin.y, frame.top);
  for (HWND target : {hwnd(), topHwnd}) {
    RecordingListener& l = target == topHwnd ? topListener : listener;
    drainQueue();
    l.take();
    POINT p{12, 34};
    ClientToScreen(target, &p);
    PostMessageW(target, WM_MOUSEWHEEL, MAKEWPARAM(0, uint16_t(int16_t(-240))), MAKELPARAM(p.x, p.y));
    PostMessageW(target, WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, 60), MAKELPARAM(p.x, p.y));
    drainQueue();
    EXPECT_THAT(inputEvents(l.take()), ElementsAre("wheel 12,34 0,-2 --------", "wheel 12,34 0,0 -----C--"));
  }
}

TEST_F(Win32WindowTest, KeysMapThroughTheTableAndUnusedOnesGoToTheHostWindow) {
  drainQueue();
  listener.take();
  postAt(WM_KEYDOWN, 'A', 0);
  {
    HeldKey shift(VK_SHIFT);
    postAt(WM_KEYDOWN, 'A', 0);
  }
  postAt(WM_KEYUP, VK_NUMPAD7, 0);
  EXPECT_THAT(inputEvents(listener.take()), ElementsAre("keydown 15", "keydown 41", "keyup 12"));
  listener.handled = false;
  postAt(WM_KEYDOWN, VK_F1, 0);
  EXPECT_THAT(inputEvents(listener.take()), ElementsAre("keydown 71", "host keydown 112"));
}

TEST_F(Win32WindowTest, WaitEventAndDispatchRunsOneMessageOfTheWindow) {
  drainQueue();
  listener.take();
  PostMessageW(hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(9, 8));
  window->waitEventAndDispatch();
  EXPECT_THAT(inputEvents(listener.take()), ElementsAre("move 9,8 d9,8 --------"));
}

TEST_F(Win32WindowTest, OnlyAChangedSizeReachesTheListener) {
  drainQueue();
  EXPECT_EQ(std::count(listener.events.begin(), listener.events.end(), "resized 160x120"), 1);
  listener.take();
  SendMessageW(hwnd(), WM_SIZE, SIZE_RESTORED, MAKELPARAM(160, 120));
  EXPECT_THAT(inputEvents(listener.take()), ElementsAre());
  // The listener has the new size when the request returns; the host is left alone.
  ASSERT_TRUE(window->requestResize(200, 150, false));
  EXPECT_THAT(inputEvents(listener.take()), ElementsAre("resized 200x150"));
  RECT client;
  GetClientRect(host.hwnd, &client);
  EXPECT_EQ(client.right, 320);
  EXPECT_EQ(client.bottom, 240);
}

TEST(Win32WindowResize, ParentsGrowByWhatTheEditorGrows) {
  // The host's frame, its plug-in wrapper and the wrapper's inner panel.
  TestParent frame(nullptr, 400, 300);
  TestParent wrapper(frame.hwnd, 380, 280);
  TestParent panel(wrapper.hwnd, 360, 260);
  RecordingListener listener;
  Win32Window window(panel.hwnd, &listener, 160, 120);
  ASSERT_TRUE(window.requestResize(200, 150, true));
  auto clientSize = [](HWND h) {
    RECT r;
    GetClientRect(h, &r);
    return std::to_string(r.right) + "x" + std::to_string(r.bottom);
  };
  EXPECT_EQ(clientSize(static_cast<HWND>(window.nativeHandle())), "200x150");
  EXPECT_EQ(clientSize(panel.hwnd), "400x290");
  EXPECT_EQ(clientSize(wrapper.hwnd), "420x310");
  // Only two generations of parents are resized.
  EXPECT_EQ(clientSize(frame.hwnd), "400x300");
  EXPECT_EQ(listener.events.back(), "resized 200x150");
}

TEST_F(Win32WindowTest, OnlyTheEditorsTimerAnimates) {
  drainQueue();
  listener.take();
  EXPECT_EQ(SendMessageW(hwnd(), WM_TIMER, 7, 0), 0);
  EXPECT_THAT(listener.take(), ElementsAre());
  ASSERT_TRUE(pumpTicks(hwnd(), 1));
  const std::vector<std::string> events = listener.take();
  const auto tick =
      std::find_if(events.begin(), events.end(), [](const std::string& e) { return startsWith(e, "animate"); });
  ASSERT_NE(tick, events.end());
  ASSERT_GE(events.end() - tick, 3);
  EXPECT_EQ(tick[1], "recompute");
  EXPECT_EQ(tick[2], "dirty?");
}

// A host loop that drains the queue (PeekMessage until nothing is left) gets its thread
// back even when every frame takes longer than the timer's period.
TEST_F(Win32WindowTest, ADrainingLoopReturnsWhileEveryFrameOverrunsTheTimer) {
  listener.dirty = {0, 0, 160, 120};
  listener.drawMilliseconds = 2 * int32_t(Win32Window::kTimerPeriodMs);
  constexpr DWORD kGiveUpMs = 3000;
  int32_t draws = 0;
  for (int32_t round = 0; round < 3; ++round) {
    Sleep(3 * Win32Window::kTimerPeriodMs);  // the timer is due
    const DWORD start = GetTickCount();
    MSG msg;
    while (GetTickCount() - start < kGiveUpMs && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    EXPECT_LT(GetTickCount() - start, kGiveUpMs) << "round " << round;
    for (const std::string& e : listener.take()) draws += startsWith(e, "draw");
  }
  EXPECT_GE(draws, 3);  // the loop ran frames, not just an empty queue
}

// Draws a pattern that differs along both axes and between frames.
struct PatternListener : RecordingListener {
  int frame = 0;
  static graphics::RGBA8 colour(int32_t x, int32_t y, int frame) {
    return {uint8_t(frame ? 200 : 20), uint8_t(y * 5), uint8_t(x * 3 + frame * 100), 255};
  }
  void onDraw(int32_t format) override {
    RecordingListener::onDraw(format);
    for (int32_t y = 0; y < buffer.height; ++y)
      for (int32_t x = 0; x < buffer.width; ++x) {
        const graphics::RGBA8 c = colour(x, y, frame);
        buffer.at(x, y) = {c.b, c.g, c.r, c.a};  // the window's BGRA
      }
  }
};

TEST(Win32WindowPaint, OnlyTheInvalidRectangleIsBlittedTheRightWayUp) {
  TestParent host(nullptr, 100, 80);
  PatternListener listener;
  Win32Window window(host.hwnd, &listener, 64, 48);
  const HWND hwnd = static_cast<HWND>(window.nativeHandle());
  ASSERT_TRUE(pumpTicks(hwnd, 1));
  // A rectangle near the top: rows taken from the wrong end of the bitmap show at once.
  const graphics::IntRect dirty{5, 3, 40, 17};
  listener.frame = 1;
  listener.dirty = dirty;
  ASSERT_TRUE(pumpTicks(hwnd, 1));
  listener.dirty = {};
  ASSERT_TRUE(pumpTicks(hwnd, 1));
  graphics::OwnedImage<graphics::RGBA8> screen;
  captureClient(hwnd, screen);
  ASSERT_EQ(screen.width, 64);
  ASSERT_EQ(screen.height, 48);
  int64_t wrong = 0;
  for (int32_t y = 0; y < 48; ++y)
    for (int32_t x = 0; x < 64; ++x) {
      const bool inside = x >= dirty.x0 && x < dirty.x1 && y >= dirty.y0 && y < dirty.y1;
      const graphics::RGBA8 want = PatternListener::colour(x, y, inside ? 1 : 0), got = screen.at(x, y);
      if (got.r != want.r || got.g != want.g || got.b != want.b) {
        if (wrong++ < 5) ADD_FAILURE() << "pixel " << x << "," << y << " inside " << inside;
      }
    }
  EXPECT_EQ(wrong, 0);
}

TEST_F(Win32WindowTest, CloseDetachesTheWindowBeforeDestroyingIt) {
  post(WM_LBUTTONDOWN, MK_LBUTTON, 30, 40);
  ASSERT_EQ(GetCapture(), hwnd());
  const HWND old = hwnd();
  const std::wstring className = window->className();
  listener.take();
  EXPECT_EQ(SendMessageW(old, WM_CLOSE, 0, 0), 0);
  // The drag ends while the window is whole; nothing of its destruction reaches the listener.
  EXPECT_THAT(inputEvents(listener.take()), ElementsAre("capture cancelled", "host: child destroyed"));
  EXPECT_FALSE(IsWindow(old));
  EXPECT_FALSE(classExists(className.c_str()));
  EXPECT_EQ(window->nativeHandle(), nullptr);
  EXPECT_FALSE(window->requestResize(10, 10, true));
  window->waitEventAndDispatch();  // returns at once
  window.reset();
  EXPECT_THAT(listener.take(), ElementsAre());
}

TEST_F(Win32WindowTest, EachWindowHasItsOwnClassUntilItIsDestroyed) {
  RecordingListener secondListener;
  std::optional<Win32Window> second;
  second.emplace(host.hwnd, &secondListener, 100, 80);
  const std::wstring first = window->className(), other = second->className();
  EXPECT_NE(first, other);
  for (const std::wstring& name : {first, other}) {
    ASSERT_EQ(name.size(), 42u);
    EXPECT_EQ(name.substr(0, 6), L"vexel_");
    for (size_t i = 6; i < 42; ++i) {
      const wchar_t c = name[i];
      const bool dash = i == 14 || i == 19 || i == 24 || i == 29;
      EXPECT_TRUE(dash ? c == L'-' : (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f')) << i;
    }
    EXPECT_TRUE(classExists(name.c_str()));
  }
  wchar_t registered[64];
  GetClassNameW(hwnd(), registered, 64);
  EXPECT_EQ(std::wstring(registered), first);
  second.reset();
  EXPECT_FALSE(classExists(other.c_str()));
  EXPECT_TRUE(classExists(first.c_str()));
  // The remaining window keeps running.
  listener.take();
  ASSERT_TRUE(pumpTicks(hwnd(), 1));
  EXPECT_NE(std::find(listener.events.begin(), listener.events.end(), "recompute"), listener.events.end());
}

// A parent handle that is no window gives no window and leaves nothing behind: no class,
// no events. A destroyed window's handle is what a host hands on after closing its own.
TEST(Win32WindowRefused, AParentThatIsNoWindowGivesNoHandleAndNoClass) {
  std::optional<TestParent> gone;
  gone.emplace(nullptr, 100, 80);
  const HWND destroyed = gone->hwnd;
  gone.reset();
  ASSERT_FALSE(IsWindow(destroyed));
  const HWND parents[] = {destroyed, reinterpret_cast<HWND>(uintptr_t(0x7ffe1234))};
  for (HWND parent : parents) {
    ASSERT_FALSE(IsWindow(parent));
    RecordingListener listener;
    std::optional<Win32Window> window;
    window.emplace(parent, &listener, 160, 120);
    EXPECT_EQ(window->nativeHandle(), nullptr);
    EXPECT_FALSE(classExists(window->className()));
    EXPECT_FALSE(window->requestResize(10, 10, false));
    window.reset();
    drainQueue();
    EXPECT_THAT(listener.take(), ElementsAre());
  }
}

TEST_F(Win32WindowTest, DefaultHandlingIsWide) {
  const wchar_t* title = L"Gr\u00f6\u00dfe \u2713";
  ASSERT_TRUE(SetWindowTextW(hwnd(), title));
  wchar_t back[32] = {};
  GetWindowTextW(hwnd(), back, 32);
  EXPECT_STREQ(back, title);
}

TEST(Win32WindowWithoutListener, RunsTheDefaultProcedureOnly) {
  TestParent host(nullptr, 100, 80);
  Win32Window window(host.hwnd, nullptr, 50, 40);
  const HWND hwnd = static_cast<HWND>(window.nativeHandle());
  PostMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 4));
  drainQueue();
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_TRUE(window.requestResize(60, 50, false));
}

TEST(BridgeHost, IsRecognisedByTheExecutablesNameAlone) {
  struct Case {
    const wchar_t* path;
    bool bridge;
  };
  const Case cases[] = {
      {L"C:\\Program Files\\Host\\ilbridge.exe", true},
      {L"ilbridge.exe", true},
      {L"C:\\Host\\ILBridge.exe", false},  // the comparison is case-sensitive
      {L"lbridge.exe", false},
      {L"C:\\Host\\ilbridge.exe.bak", false},
      {L"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isBridgeHostPath(c.path, std::wcslen(c.path)), c.bridge) << c.bridge;
}

}  // namespace
}  // namespace vexel::window
