/*
 * Turns window messages into IWindowListener calls and keeps the state that links one message to
 * the next: client size, tick times, last pointer position and whether a leave notice is pending.
 * Free functions convert raw key, button, wheel and clock values; the translator applies the key,
 * wheel and clock conversions itself, while its callers supply the mouse state already converted.
 * Capture and focus go through platform_, which reports a lost capture back through
 * captureChanged.
 */
#include "vexel/window/messagetranslation.h"

namespace vexel::window {

// The ranges are mapped by offset: 67 with shift gives upperA + 2, and numpad 98 gives the same
// key as 50. Shift affects letters only.
int32_t keyFromVirtualKey(uint32_t virtualKey, bool shiftDown) {
  using namespace VirtualKey;
  switch (virtualKey) {
    case space: return gui::Key::space;
    case up: return gui::Key::up;
    case down: return gui::Key::down;
    case left: return gui::Key::left;
    case right: return gui::Key::right;
    case back: return gui::Key::backspace;
    case enter: return gui::Key::enter;
    case escape: return gui::Key::escape;
    case del: return gui::Key::del;
    default: break;
  }
  if (virtualKey >= digit0 && virtualKey <= digit0 + 9) return gui::Key::digit0 + int32_t(virtualKey - digit0);
  if (virtualKey >= numpad0 && virtualKey <= numpad0 + 9) return gui::Key::digit0 + int32_t(virtualKey - numpad0);
  if (virtualKey >= letterA && virtualKey <= letterZ) {
    int32_t first = shiftDown ? gui::Key::upperA : gui::Key::lowerA;
    return first + int32_t(virtualKey - letterA);
  }
  return gui::Key::unsupported;
}

gui::MouseState mouseStateFromKeyFlags(uint32_t keyFlags, bool altDown) {
  gui::MouseState state{};
  state.left = (keyFlags & MouseKeyFlags::left) != 0;
  state.right = (keyFlags & MouseKeyFlags::right) != 0;
  state.middle = (keyFlags & MouseKeyFlags::middle) != 0;
  state.extra1 = (keyFlags & MouseKeyFlags::extra1) != 0;
  state.extra2 = (keyFlags & MouseKeyFlags::extra2) != 0;
  state.ctrl = (keyFlags & MouseKeyFlags::control) != 0;
  state.shift = (keyFlags & MouseKeyFlags::shift) != 0;
  state.alt = altDown;
  return state;
}

int32_t extraButton(uint16_t xButtonWord) {
  return xButtonWord == 1 ? gui::MouseButton::extra1 : gui::MouseButton::extra2;
}

// A delta of -180 gives -1 and 119 gives 0; the remainder is not carried to the next message.
int32_t wheelNotches(int16_t delta) { return int32_t(delta) / 120; }

// A lastTickMs of 0xFFFFFFF8 and a nowMs of 7 are 15 ms apart, so dt is 0.015.
TickTimes tickTimes(uint32_t nowMs, uint32_t lastTickMs, uint32_t startMs) {
  // Unsigned differences stay right across the clock's wrap.
  return {double(uint32_t(nowMs - lastTickMs)) * 0.001, double(uint32_t(nowMs - startMs)) * 0.001};
}

void MessageTranslator::clientSize(int32_t width, int32_t height) {
  // Both sizes start at 0, so a first size of 0 by 0 is not reported and buffer_ stays as
  // constructed.
  if (width == clientWidth_ && height == clientHeight_) return;
  clientWidth_ = width;
  clientHeight_ = height;
  buffer_ = listener_.onResized(width, height);
}

void MessageTranslator::startClock(uint32_t nowMs) {
  startTime_ = nowMs;
  lastTickTime_ = nowMs;
}

graphics::IntRect MessageTranslator::tick(uint32_t nowMs) {
  TickTimes times = tickTimes(nowMs, lastTickTime_, startTime_);
  lastTickTime_ = nowMs;
  listener_.onAnimate(times.dt, times.time);
  listener_.recomputeDirtyAreas();
  // The areas have just been gathered, so beforePaint need not do it again.
  firstPaintPending_ = false;
  graphics::IntRect dirty = listener_.getDirtyRectangle();
  if (dirty.x0 == dirty.x1 || dirty.y0 == dirty.y1) return {};
  return dirty;
}

void MessageTranslator::beforePaint() {
  if (!firstPaintPending_) return;
  firstPaintPending_ = false;
  listener_.recomputeDirtyAreas();
}

void MessageTranslator::mouseMove(int32_t x, int32_t y, gui::MouseState state) {
  // The movement is taken from the old position, so the update must follow: from (10, 20) to (13,
  // 18) reports 3 and -2.
  listener_.onMouseMove(x, y, x - lastMouseX_, y - lastMouseY_, state);
  lastMouseX_ = x;
  lastMouseY_ = y;
  if (!mouseTracking_) {
    platform_.requestLeaveNotice();
    mouseTracking_ = true;
  }
}

bool MessageTranslator::buttonDown(int32_t x, int32_t y, int32_t button, bool isDoubleClick, gui::MouseState state) {
  // Stored without a move event, so the next move's difference counts from the click.
  lastMouseX_ = x;
  lastMouseY_ = y;
  platform_.takeFocus();
  if (!platform_.hasCapture()) platform_.setCapture();
  return listener_.onMouseClick(x, y, button, isDoubleClick, state);
}

bool MessageTranslator::buttonUp(int32_t x, int32_t y, int32_t button, gui::MouseState state) {
  lastMouseX_ = x;
  lastMouseY_ = y;
  // Releasing the capture reports its loss first: the drag ends before the release.
  if (platform_.hasCapture()) platform_.releaseCapture();
  return listener_.onMouseRelease(x, y, button, state);
}

bool MessageTranslator::wheel(int32_t x, int32_t y, int16_t delta, gui::MouseState state) {
  return listener_.onMouseWheel(x, y, 0, wheelNotches(delta), state);
}

// Reached on an ordinary button release too, since buttonUp releases a held capture and the
// platform reports that here.
void MessageTranslator::captureChanged() { listener_.onMouseCaptureCancelled(); }

void MessageTranslator::mouseLeft() {
  listener_.onMouseExitedWindow();
  mouseTracking_ = false;
}

bool MessageTranslator::key(bool isDown, uint32_t virtualKey, bool shiftDown) {
  int32_t k = keyFromVirtualKey(virtualKey, shiftDown);
  return isDown ? listener_.onKeyDown(k) : listener_.onKeyUp(k);
}

}  // namespace vexel::window
