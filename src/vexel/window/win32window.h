#pragma once
// The editor's Win32 child window: its own window class, a 15 ms timer that animates and
// finds what to repaint, input through the shared message translation, and paints that
// blit the listener's BGRA window buffer rectangle by rectangle.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <optional>

#include "vexel/core/vec.h"
#include "vexel/graphics/rect.h"
#include "vexel/window/messagetranslation.h"
#include "vexel/window/window.h"

namespace vexel::window {

// Whether an executable path names the host's plug-in bridge, whose paints are limited
// to the device context's clip region.
bool isBridgeHostPath(const wchar_t* path, size_t length);

class Win32Window final : public IWindow, private PointerPlatform {
 public:
  static constexpr UINT_PTR kTimerId = 144;
  static constexpr UINT kTimerPeriodMs = 15;

  // Without a parent the window is top-level. Without a listener it only runs the
  // default procedure. When no window could be made in the parent (it is not a window),
  // nativeHandle is null and the object holds nothing.
  Win32Window(HWND parent, IWindowListener* listener, int32_t width, int32_t height);
  ~Win32Window() override;
  Win32Window(const Win32Window&) = delete;
  Win32Window& operator=(const Win32Window&) = delete;

  void waitEventAndDispatch() override;
  bool terminated() override { return false; }
  uint32_t getTimeMs() override;
  void* nativeHandle() override { return hwnd_; }
  // False once the window is gone.
  bool requestResize(int32_t width, int32_t height, bool alsoParents) override;

  const wchar_t* className() const { return className_; }

 private:
  static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
  void readClientSize();
  void paint();
  void collectPaintRects(HDC dc);
  void teardown();

  void takeFocus() override;
  bool hasCapture() override;
  void setCapture() override;
  void releaseCapture() override;
  void requestLeaveNotice() override;

  HWND hwnd_ = nullptr;
  HRGN updateRegion_ = nullptr;
  HRGN clipRegion_ = nullptr;
  bool isBridgeHost_ = false;
  Vec<uint8_t> regionBytes_;
  Vec<graphics::IntRect> paintRects_;
  int64_t counterFrequency_ = 1;
  uint32_t lastTickMs_ = 0;
  IWindowListener* listener_;
  std::optional<MessageTranslator> translator_;  // with a listener only
  // "vexel_", 36 characters of a random UUID, and the terminator.
  wchar_t className_[43] = {};
};

}  // namespace vexel::window
