#pragma once
// A window without a window system, for tests and tools: offscreen pixels, a virtual
// millisecond clock and injected input, run through the same message translation as
// the Win32 window. Like a real screen, the screen image keeps what earlier paints put
// there and receives only the invalid region of each paint.
#include <cstdint>

#include "vexel/core/vec.h"
#include "vexel/graphics/image.h"
#include "vexel/graphics/rect.h"
#include "vexel/window/messagetranslation.h"
#include "vexel/window/window.h"

namespace vexel::window {

class HeadlessWindow final : public IWindow, private PointerPlatform {
 public:
  // Delivers the first onResized, as showing a window does, and invalidates the whole
  // client area.
  HeadlessWindow(IWindowListener& listener, int32_t width, int32_t height, int32_t pixelFormat = PixelFormat::bgra);
  ~HeadlessWindow() override = default;

  // One turn of a message loop: 15 ms pass, the timer ticks, and a paint follows when
  // something is invalid.
  void waitEventAndDispatch() override;
  bool terminated() override { return false; }
  uint32_t getTimeMs() override { return nowMs_; }
  void* nativeHandle() override { return this; }
  // Synchronous: the listener has the new size when this returns. Negative sizes are refused.
  bool requestResize(int32_t width, int32_t height, bool alsoParents) override;

  void advanceClock(uint32_t ms) { nowMs_ += ms; }
  // The timer message: animates, gathers and invalidates the dirty rectangle.
  void tick();
  // The paint message, delivered only while part of the window is invalid: the listener
  // draws, then the invalid region goes from the window buffer to the screen.
  // Returns whether it painted.
  bool paint();
  void invalidate(const graphics::IntRect& rect);

  void mouseMove(int32_t x, int32_t y, uint32_t keyFlags = 0, bool altDown = false);
  // Buttons act where the pointer is, as the last move left it.
  bool mouseDown(int32_t button, uint32_t keyFlags = 0, bool altDown = false);
  bool doubleClick(int32_t button, uint32_t keyFlags = 0, bool altDown = false);
  bool mouseUp(int32_t button, uint32_t keyFlags = 0, bool altDown = false);
  // Client coordinates; delta in wheel units (120 per notch).
  bool mouseWheel(int32_t x, int32_t y, int16_t delta, uint32_t keyFlags = 0, bool altDown = false);
  bool keyDown(uint32_t virtualKey, bool shiftDown = false);
  bool keyUp(uint32_t virtualKey, bool shiftDown = false);
  // The pointer leaves the window; heard only after a move asked for the notice.
  void mouseLeave();
  // Another window takes the mouse capture away.
  void cancelCapture();

  bool hasMouseCapture() const { return captured_; }
  int32_t pixelFormat() const { return pixelFormat_; }
  int32_t width() const { return translator_.clientWidth(); }
  int32_t height() const { return translator_.clientHeight(); }
  // The listener's window buffer, as last returned by onResized.
  graphics::ImageRef<graphics::RGBA8> buffer() const { return translator_.buffer(); }
  // What the screen shows, in the window's pixel format.
  graphics::ImageRef<graphics::RGBA8> screen() const { return screen_.view(); }
  const Vec<graphics::IntRect>& invalidRegion() const { return invalid_; }

  // The screen as an 8-bit RGBA PNG file. False when the file cannot be written.
  bool writeScreenPng(const char* path) const;

 private:
  void takeFocus() override {}
  bool hasCapture() override { return captured_; }
  void setCapture() override { captured_ = true; }
  void releaseCapture() override;
  void requestLeaveNotice() override { leaveNoticeRequested_ = true; }

  void resizeScreen(int32_t width, int32_t height);

  MessageTranslator translator_;
  int32_t pixelFormat_;
  uint32_t nowMs_ = 0;
  bool captured_ = false;
  bool leaveNoticeRequested_ = false;
  graphics::OwnedImage<graphics::RGBA8> screen_;
  Vec<graphics::IntRect> invalid_;
};

}  // namespace vexel::window
