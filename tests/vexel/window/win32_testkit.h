#pragma once
// Win32 helpers for the editor window's tests: host-like parent windows, a message pump
// with a bounded count instead of sleeps, and a read-back of a window's client pixels.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "vexel/graphics/image.h"
#include "vexel/window/win32window.h"

namespace vexel::window::testing {

// A window standing in for the host's: top-level (parent null) or a child, with a client
// area of the given size. It writes the keys it is sent and its children's destruction
// notices into a log, when it has one.
class TestParent {
 public:
  TestParent(HWND parent, int32_t width, int32_t height, std::vector<std::string>* log = nullptr) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW c{};
    if (!GetClassInfoW(instance, kClassName, &c)) {
      c.lpfnWndProc = proc;
      c.hInstance = instance;
      c.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
      c.lpszClassName = kClassName;
      RegisterClassW(&c);
    }
    const DWORD style = parent ? WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN : WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    RECT r{0, 0, width, height};
    AdjustWindowRectEx(&r, style, FALSE, 0);
    hwnd = CreateWindowExW(0, kClassName, L"host", style, parent ? 0 : 40, parent ? 0 : 40, r.right - r.left,
                           r.bottom - r.top, parent, nullptr, instance, nullptr);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(log));
  }
  ~TestParent() { DestroyWindow(hwnd); }
  TestParent(const TestParent&) = delete;
  TestParent& operator=(const TestParent&) = delete;

  HWND hwnd;

 private:
  static constexpr const wchar_t* kClassName = L"halverd_test_host";
  static LRESULT CALLBACK proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* log = reinterpret_cast<std::vector<std::string>*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (log && (message == WM_KEYDOWN || message == WM_KEYUP))
      log->push_back(std::string(message == WM_KEYDOWN ? "host keydown " : "host keyup ") + std::to_string(wParam));
    if (log && message == WM_PARENTNOTIFY && LOWORD(wParam) == WM_DESTROY) {
      // A child still pointing at its object while it is destroyed hands the messages of
      // its destruction to that object.
      const bool attached = GetWindowLongPtrW(reinterpret_cast<HWND>(lParam), GWLP_USERDATA) != 0;
      log->push_back(attached ? "host: attached child destroyed" : "host: child destroyed");
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
};

// Dispatches one message, waiting up to a second for one to arrive; false when none did.
// Reports the message through seen before dispatching it.
template <typename Seen>
bool dispatchOne(Seen seen) {
  MSG msg;
  if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (MsgWaitForMultipleObjects(0, nullptr, FALSE, 1000, QS_ALLINPUT) == WAIT_TIMEOUT) return false;
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) return true;
  }
  seen(msg);
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
  return true;
}

// Dispatches what is queued now, posted messages first, without waiting for more.
inline void drainQueue() {
  MSG msg;
  for (int i = 0; i < 1000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Runs the message loop until the window's timer has ticked `ticks` times and nothing of
// it waits to be painted. False when that takes more than maxMessages messages.
inline bool pumpTicks(HWND hwnd, int ticks, int maxMessages = 5000) {
  int seen = 0;
  for (int i = 0; i < maxMessages; ++i) {
    if (seen >= ticks && !GetUpdateRect(hwnd, nullptr, FALSE)) return true;
    const bool more = dispatchOne([&](const MSG& m) {
      if (m.hwnd == hwnd && m.message == WM_TIMER && m.wParam == Win32Window::kTimerId) ++seen;
    });
    if (!more) return false;
  }
  return false;
}

// The client area as the screen shows it, read back from the window's device context,
// in RGBA with alpha 255.
inline void captureClient(HWND hwnd, graphics::OwnedImage<graphics::RGBA8>& image) {
  RECT client;
  GetClientRect(hwnd, &client);
  const int32_t width = client.right, height = client.bottom;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  HDC windowDC = GetDC(hwnd);
  HDC memoryDC = CreateCompatibleDC(windowDC);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(windowDC, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memoryDC, bitmap);
  BitBlt(memoryDC, 0, 0, width, height, windowDC, 0, 0, SRCCOPY);
  GdiFlush();
  image.setSize(width, height);
  const auto* bgra = static_cast<const uint8_t*>(bits);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t* p = bgra + (int64_t(y) * width + x) * 4;
      image.at(x, y) = {p[2], p[1], p[0], 255};
    }
  SelectObject(memoryDC, old);
  DeleteObject(bitmap);
  DeleteDC(memoryDC);
  ReleaseDC(hwnd, windowDC);
}

// Holds one key down in this thread's keyboard state (what GetKeyState reads) while alive.
class HeldKey {
 public:
  explicit HeldKey(int virtualKey) : key_(virtualKey) { set(0x80); }
  ~HeldKey() { set(0); }
  HeldKey(const HeldKey&) = delete;
  HeldKey& operator=(const HeldKey&) = delete;

 private:
  void set(BYTE value) {
    BYTE state[256];
    GetKeyboardState(state);
    state[key_] = value;
    SetKeyboardState(state);
  }
  int key_;
};

}  // namespace vexel::window::testing
