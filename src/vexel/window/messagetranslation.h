#pragma once
// The part of a window back-end that does not depend on the window system: how mouse,
// keyboard, timer and size messages become listener events. Values follow the Win32
// message numbering; the Win32 window feeds its messages straight in, the headless
// window feeds injected ones, so both run the same logic.
#include <cstdint>

#include "vexel/core/convert.h"
#include "vexel/graphics/image.h"
#include "vexel/graphics/rect.h"
#include "vexel/gui/element.h"
#include "vexel/window/window.h"

namespace vexel::window {

// Virtual key numbers the key table knows.
namespace VirtualKey {
enum : uint32_t {
  back = 8,
  enter = 13,
  escape = 27,
  space = 32,
  left = 37,
  up = 38,
  right = 39,
  down = 40,
  del = 46,
  digit0 = 48,
  letterA = 65,
  letterZ = 90,
  numpad0 = 96,
};
}  // namespace VirtualKey

// Button and modifier bits in the low word of a mouse message's wParam.
namespace MouseKeyFlags {
enum : uint32_t {
  left = 0x1,
  right = 0x2,
  shift = 0x4,
  control = 0x8,
  middle = 0x10,
  extra1 = 0x20,
  extra2 = 0x40,
};
}  // namespace MouseKeyFlags

// The editor's key for a virtual key; letters are upper case while shift is held.
int32_t keyFromVirtualKey(uint32_t virtualKey, bool shiftDown);
// Alt is not in the message's flags; the back-end reads it from the keyboard state.
gui::MouseState mouseStateFromKeyFlags(uint32_t keyFlags, bool altDown);
// The button of an X-button message from the high word of its wParam.
int32_t extraButton(uint16_t xButtonWord);
// Whole notches of a wheel delta (120 per notch), truncated toward zero.
int32_t wheelNotches(int16_t delta);

// Seconds since the last tick and since the start, from a wrapping millisecond clock.
struct TickTimes {
  double dt;
  double time;
};
TickTimes tickTimes(uint32_t nowMs, uint32_t lastTickMs, uint32_t startMs);

// The wrapping millisecond clock from a performance counter, rounded to the nearest
// millisecond. Through 64 bits: after about 49.7 days the milliseconds no longer fit
// 32 bits, and converting such a double straight to 32 bits is undefined.
constexpr uint32_t millisecondsFromCounter(int64_t counter, int64_t frequency) {
  const double ms = (double(counter) * 1000.0 + double(frequency) / 2.0) / double(frequency);
  return uint32_t(saturateCast<uint64_t>(ms));
}

// What the window system does around pointer input.
class PointerPlatform {
 public:
  virtual void takeFocus() = 0;
  virtual bool hasCapture() = 0;
  virtual void setCapture() = 0;
  // Must report the loss through MessageTranslator::captureChanged before returning,
  // as Windows does, so that a drag ends before the release is delivered.
  virtual void releaseCapture() = 0;
  // Asks for one mouseLeft notice when the pointer leaves the window.
  virtual void requestLeaveNotice() = 0;

 protected:
  ~PointerPlatform() = default;
};

// One per window. Every call needs a listener; a back-end without one handles its
// messages by default.
class MessageTranslator {
 public:
  MessageTranslator(IWindowListener& listener, PointerPlatform& platform) : listener_(listener), platform_(platform) {}

  // A size message: the listener hears of it only when the client size changed.
  void clientSize(int32_t width, int32_t height);
  graphics::ImageRef<graphics::RGBA8> buffer() const { return buffer_; }
  IWindowListener& listener() const { return listener_; }
  int32_t clientWidth() const { return clientWidth_; }
  int32_t clientHeight() const { return clientHeight_; }

  void startClock(uint32_t nowMs);
  // The animation tick: animate, gather, and return the rectangle to invalidate (empty
  // when there is nothing to repaint).
  graphics::IntRect tick(uint32_t nowMs);
  // Before the frame is drawn: a paint before the first tick gathers the dirty areas.
  void beforePaint();

  void mouseMove(int32_t x, int32_t y, gui::MouseState state);
  // Buttons act where the message says, which also becomes the last pointer position:
  // a click needs no move before it.
  bool buttonDown(int32_t x, int32_t y, int32_t button, bool isDoubleClick, gui::MouseState state);
  bool buttonUp(int32_t x, int32_t y, int32_t button, gui::MouseState state);
  bool wheel(int32_t x, int32_t y, int16_t delta, gui::MouseState state);
  void captureChanged();
  void mouseLeft();
  bool key(bool isDown, uint32_t virtualKey, bool shiftDown);

  int32_t lastMouseX() const { return lastMouseX_; }
  int32_t lastMouseY() const { return lastMouseY_; }
  bool mouseTracking() const { return mouseTracking_; }

 private:
  IWindowListener& listener_;
  PointerPlatform& platform_;
  graphics::ImageRef<graphics::RGBA8> buffer_;
  int32_t clientWidth_ = 0;
  int32_t clientHeight_ = 0;
  uint32_t startTime_ = 0;
  uint32_t lastTickTime_ = 0;
  int32_t lastMouseX_ = 0;
  int32_t lastMouseY_ = 0;
  bool mouseTracking_ = false;
  bool firstPaintPending_ = true;
};

}  // namespace vexel::window
