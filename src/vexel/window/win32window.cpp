#include "vexel/window/win32window.h"

#include <cwchar>

#include "vexel/core/alloc.h"
#include "vexel/core/fpcontrol.h"
#include "vexel/core/random.h"

namespace vexel::window {
namespace {

constexpr UINT kClassStyle = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_OWNDC;
constexpr UINT kResizeFlags = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS | SWP_NOOWNERZORDER;
constexpr UINT kParentResizeFlags = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
constexpr wchar_t kBridgeSuffix[] = L"ilbridge.exe";
constexpr size_t kBridgeSuffixLength = sizeof kBridgeSuffix / sizeof kBridgeSuffix[0] - 1;
constexpr DWORD kModulePathCapacity = 1024;

// The signed 16-bit words of a message's lParam: client (or screen) coordinates.
int32_t lowWordX(LPARAM lParam) { return int16_t(LOWORD(lParam)); }
int32_t highWordY(LPARAM lParam) { return int16_t(HIWORD(lParam)); }

gui::MouseState mouseState(WPARAM wParam) {
  return mouseStateFromKeyFlags(LOWORD(wParam), GetKeyState(VK_MENU) < 0);
}

// Button and double-click flag of a button-down or double-click message; false for
// any other message.
bool buttonDownMessage(UINT message, WPARAM wParam, int32_t& button, bool& isDoubleClick) {
  switch (message) {
    case WM_LBUTTONDOWN: button = gui::MouseButton::left, isDoubleClick = false; return true;
    case WM_LBUTTONDBLCLK: button = gui::MouseButton::left, isDoubleClick = true; return true;
    case WM_RBUTTONDOWN: button = gui::MouseButton::right, isDoubleClick = false; return true;
    case WM_RBUTTONDBLCLK: button = gui::MouseButton::right, isDoubleClick = true; return true;
    case WM_MBUTTONDOWN: button = gui::MouseButton::middle, isDoubleClick = false; return true;
    case WM_MBUTTONDBLCLK: button = gui::MouseButton::middle, isDoubleClick = true; return true;
    case WM_XBUTTONDOWN: button = extraButton(HIWORD(wParam)), isDoubleClick = false; return true;
    case WM_XBUTTONDBLCLK: button = extraButton(HIWORD(wParam)), isDoubleClick = true; return true;
    default: return false;
  }
}

bool buttonUpMessage(UINT message, WPARAM wParam, int32_t& button) {
  switch (message) {
    case WM_LBUTTONUP: button = gui::MouseButton::left; return true;
    case WM_RBUTTONUP: button = gui::MouseButton::right; return true;
    case WM_MBUTTONUP: button = gui::MouseButton::middle; return true;
    case WM_XBUTTONUP: button = extraButton(HIWORD(wParam)); return true;
    default: return false;
  }
}

bool isPlainChild(HWND hwnd) {
  return (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD) != 0 &&
         (GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_MDICHILD) == 0;
}

// Grows a parent by what its child grows, keeping its decoration around the child.
void resizeParent(HWND parent, const RECT& parentClient, int32_t dw, int32_t dh) {
  SetWindowPos(parent, nullptr, 0, 0, parentClient.right - parentClient.left + dw,
               parentClient.bottom - parentClient.top + dh, kParentResizeFlags);
}

bool runsInBridgeHost() {
  wchar_t path[kModulePathCapacity];
  const DWORD length = GetModuleFileNameW(GetModuleHandleW(nullptr), path, kModulePathCapacity);
  // A cut-off path says nothing about the executable's name.
  if (length >= kModulePathCapacity) return false;
  return isBridgeHostPath(path, length);
}

}  // namespace

bool isBridgeHostPath(const wchar_t* path, size_t length) {
  return length >= kBridgeSuffixLength &&
         std::wmemcmp(path + length - kBridgeSuffixLength, kBridgeSuffix, kBridgeSuffixLength) == 0;
}

Win32Window::Win32Window(HWND parent, IWindowListener* listener, int32_t width, int32_t height)
    : listener_(listener) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  // Every window has a class of its own, so that two editors never share one.
  char uuid[36];
  uuidToString(generateRandomUUID(), uuid);
  const wchar_t prefix[] = L"vexel_";
  for (size_t i = 0; i < 6; ++i) className_[i] = prefix[i];
  for (size_t i = 0; i < 36; ++i) className_[6 + i] = wchar_t(uuid[i]);
  className_[42] = 0;

  WNDCLASSW windowClass{};
  windowClass.style = kClassStyle;
  windowClass.lpfnWndProc = windowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  windowClass.lpszClassName = className_;
  if (!RegisterClassW(&windowClass)) fatalTrap("RegisterClassW failed");

  hwnd_ = CreateWindowExW(0, className_, nullptr, parent ? WS_CHILD : 0, CW_USEDEFAULT, CW_USEDEFAULT, width, height,
                          parent ? parent : GetDesktopWindow(), nullptr, instance, this);
  if (!hwnd_) {
    // A parent that is no window (destroyed, or garbage from the host) refuses the open:
    // the object stays empty, with no handle, class, regions or timer to undo.
    UnregisterClassW(className_, instance);
    return;
  }
  updateRegion_ = CreateRectRgn(0, 0, 0, 0);
  clipRegion_ = CreateRectRgn(0, 0, 0, 0);

  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  counterFrequency_ = frequency.QuadPart;
  if (listener_) {
    translator_.emplace(*listener_, static_cast<PointerPlatform&>(*this));
    translator_->startClock(getTimeMs());
  }
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  if (listener_) SetTimer(hwnd_, kTimerId, kTimerPeriodMs, nullptr);
  // Showing delivers the first size to the listener.
  ShowWindow(hwnd_, SW_SHOW);
  SetFocus(hwnd_);
  isBridgeHost_ = runsInBridgeHost();
}

Win32Window::~Win32Window() { teardown(); }

void Win32Window::teardown() {
  if (hwnd_) {
    const HWND hwnd = hwnd_;
    // A drag ends while the object is whole; after that nothing of the destruction
    // (focus and capture changes) reaches it.
    if (translator_ && GetCapture() == hwnd) ReleaseCapture();
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    hwnd_ = nullptr;
    DestroyWindow(hwnd);
    UnregisterClassW(className_, GetModuleHandleW(nullptr));
  }
  if (updateRegion_) DeleteObject(updateRegion_);
  if (clipRegion_) DeleteObject(clipRegion_);
  updateRegion_ = clipRegion_ = nullptr;
  regionBytes_.release();
  paintRects_.release();
}

void Win32Window::waitEventAndDispatch() {
  if (!hwnd_) return;
  MSG msg;
  if (GetMessageW(&msg, hwnd_, 0, 0) == -1) fatalTrap("GetMessageW failed");
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
}

uint32_t Win32Window::getTimeMs() {
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return millisecondsFromCounter(counter.QuadPart, counterFrequency_);
}

bool Win32Window::requestResize(int32_t width, int32_t height, bool alsoParents) {
  if (!hwnd_) return false;
  RECT client;
  GetClientRect(hwnd_, &client);
  HWND parent = nullptr, grandparent = nullptr;
  RECT parentClient{}, grandparentClient{};
  if (alsoParents && isPlainChild(hwnd_)) {
    parent = GetParent(hwnd_);
    if (parent) {
      GetClientRect(parent, &parentClient);
      if (isPlainChild(parent)) {
        grandparent = GetParent(parent);
        if (grandparent) GetClientRect(grandparent, &grandparentClient);
      }
    }
  }
  const bool resized = SetWindowPos(hwnd_, nullptr, 0, 0, width, height, kResizeFlags) != 0;
  if (parent) {
    const int32_t dw = width - (client.right - client.left), dh = height - (client.bottom - client.top);
    resizeParent(parent, parentClient, dw, dh);
    if (grandparent) resizeParent(grandparent, grandparentClient, dw, dh);
  }
  return resized;
}

LRESULT CALLBACK Win32Window::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
  // The host's floating-point settings stay out of the editor's code.
  FPControl guard;
  return self->handle(message, wParam, lParam);
}

LRESULT Win32Window::handle(UINT message, WPARAM wParam, LPARAM lParam) {
  const HWND hwnd = hwnd_;
  if (!translator_) return DefWindowProcW(hwnd, message, wParam, lParam);
  MessageTranslator& t = *translator_;
  int32_t button;
  bool isDoubleClick;
  if (buttonDownMessage(message, wParam, button, isDoubleClick)) {
    if (t.buttonDown(lowWordX(lParam), highWordY(lParam), button, isDoubleClick, mouseState(wParam))) return 0;
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
  if (buttonUpMessage(message, wParam, button)) {
    if (t.buttonUp(lowWordX(lParam), highWordY(lParam), button, mouseState(wParam))) return 0;
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
  switch (message) {
    case WM_SIZE:
    case WM_SHOWWINDOW:
      readClientSize();
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      return 0;
    case WM_PAINT:
      paint();
      return 0;
    case WM_CLOSE:
      teardown();
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_KEYDOWN:
    case WM_KEYUP: {
      const bool shiftDown = GetKeyState(VK_SHIFT) < 0;
      if (t.key(message == WM_KEYDOWN, uint32_t(wParam), shiftDown)) return 0;
      // The host's top-level window gets what the editor does not use.
      HWND root = GetAncestor(hwnd, GA_ROOT);
      if (root && root != hwnd) SendMessageW(root, message, wParam, lParam);
      return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    case WM_TIMER:
      if (wParam == kTimerId) {
        lastTickMs_ = getTimeMs();
        const graphics::IntRect r = t.tick(lastTickMs_);
        if (r.x0 != r.x1 && r.y0 != r.y1) {
          const RECT dirty{r.x0, r.y0, r.x1, r.y1};
          InvalidateRect(hwnd, &dirty, FALSE);
        }
      }
      return 0;
    case WM_MOUSEMOVE:
      t.mouseMove(lowWordX(lParam), highWordY(lParam), mouseState(wParam));
      return 0;
    case WM_MOUSEWHEEL: {
      // The wheel's position is in screen coordinates.
      POINT p{lowWordX(lParam), highWordY(lParam)};
      ScreenToClient(hwnd, &p);
      if (t.wheel(p.x, p.y, int16_t(HIWORD(wParam)), mouseState(wParam))) return 0;
      return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    case WM_CAPTURECHANGED:
      t.captureChanged();
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_MOUSELEAVE:
      t.mouseLeft();
      return 0;
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

void Win32Window::readClientSize() {
  RECT client;
  if (!GetClientRect(hwnd_, &client)) fatalTrap("GetClientRect failed");
  translator_->clientSize(client.right - client.left, client.bottom - client.top);
}

void Win32Window::paint() {
  translator_->beforePaint();
  listener_->onDraw(PixelFormat::bgra);
  GetUpdateRgn(hwnd_, updateRegion_, FALSE);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd_, &ps);
  collectPaintRects(dc);

  const graphics::ImageRef<graphics::RGBA8> buffer = translator_->buffer();
  if (buffer.pixels && buffer.width > 0 && buffer.height > 0) {
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    // Rows are a pitch apart, whatever the visible width.
    header.biWidth = LONG(buffer.pitch / LONG(sizeof(graphics::RGBA8)));
    header.biHeight = -buffer.height;  // top-down rows
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    header.biSizeImage = DWORD(int64_t(buffer.height) * buffer.pitch);
    header.biXPelsPerMeter = header.biYPelsPerMeter = 72;
    const graphics::IntRect bounds{0, 0, buffer.width, buffer.height};
    for (const graphics::IntRect& area : paintRects_) {
      // The buffer can lag the client area while a resize is on its way.
      const graphics::IntRect r = area.intersected(bounds);
      if (r.empty()) continue;
      // With a top-down bitmap and every scan line given, the source y still counts
      // from the bitmap's bottom edge.
      SetDIBitsToDevice(dc, r.x0, r.y0, DWORD(r.x1 - r.x0), DWORD(r.y1 - r.y0), r.x0, buffer.height - r.y1, 0,
                        UINT(buffer.height), buffer.pixels, reinterpret_cast<const BITMAPINFO*>(&header),
                        DIB_RGB_COLORS);
    }
  }
  EndPaint(hwnd_, &ps);
  // A frame that outlasted the timer's period finds the next tick due already, and a host
  // loop that drains the queue would never see it empty: the period restarts at the end
  // of such a frame, which leaves the queue empty for one period.
  if (uint32_t(getTimeMs() - lastTickMs_) >= kTimerPeriodMs) SetTimer(hwnd_, kTimerId, kTimerPeriodMs, nullptr);
}

void Win32Window::collectPaintRects(HDC dc) {
  HRGN region = updateRegion_;
  if (isBridgeHost_ && GetClipRgn(dc, clipRegion_) == 1) region = clipRegion_;
  const DWORD size = GetRegionData(region, 0, nullptr);
  regionBytes_.resize(size);
  if (GetRegionData(region, size, reinterpret_cast<RGNDATA*>(regionBytes_.data())) != size)
    fatalTrap("inconsistent region data");
  paintRects_.clear();
  if (size < sizeof(RGNDATAHEADER)) return;
  const auto* data = reinterpret_cast<const RGNDATA*>(regionBytes_.data());
  const auto* rects = reinterpret_cast<const RECT*>(data->Buffer);
  const DWORD fit = DWORD((size - sizeof(RGNDATAHEADER)) / sizeof(RECT));
  const DWORD count = data->rdh.nCount < fit ? data->rdh.nCount : fit;
  for (DWORD i = 0; i < count; ++i) paintRects_.push({rects[i].left, rects[i].top, rects[i].right, rects[i].bottom});
}

void Win32Window::takeFocus() { SetFocus(hwnd_); }
bool Win32Window::hasCapture() { return GetCapture() == hwnd_; }
void Win32Window::setCapture() { SetCapture(hwnd_); }
// Windows sends WM_CAPTURECHANGED before ReleaseCapture returns.
void Win32Window::releaseCapture() { ReleaseCapture(); }

void Win32Window::requestLeaveNotice() {
  TRACKMOUSEEVENT track{};
  track.cbSize = sizeof track;
  track.dwFlags = TME_LEAVE;
  track.hwndTrack = hwnd_;
  track.dwHoverTime = HOVER_DEFAULT;
  TrackMouseEvent(&track);
}

}  // namespace vexel::window
