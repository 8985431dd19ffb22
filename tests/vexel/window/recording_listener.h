/*
 * Each handler formats its arguments into one line of text through note(), which appends it to a
 * public log and returns the preset answer. Tests set the answers before sending input, then take
 * the log and compare whole strings, so the formats here are part of what the expectations match.
 */
#pragma once
// A window listener that writes down every event it hears, and answers with values the
// test sets.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "vexel/graphics/image.h"
#include "vexel/window/window.h"

namespace vexel::window::testing {

// Always eight characters in a fixed order, with '-' for a field that is off, so left with ctrl
// reads "L----C--".
inline std::string stateText(const gui::MouseState& s) {
  std::string t;
  t += s.left ? 'L' : '-';
  t += s.right ? 'R' : '-';
  t += s.middle ? 'M' : '-';
  t += s.extra1 ? '1' : '-';
  t += s.extra2 ? '2' : '-';
  t += s.ctrl ? 'C' : '-';
  t += s.shift ? 'S' : '-';
  t += s.alt ? 'A' : '-';
  return t;
}

class RecordingListener : public IWindowListener {
 public:
  // Public so that other helpers can append to it and their entries interleave with the
  // listener's.
  std::vector<std::string> events;
  // Returned by every handler that has a bool result; the void ones drop it.
  bool handled = true;
  graphics::IntRect dirty{};
  // The window buffer: onResized sizes it; onDraw fills it with drawColour.
  graphics::OwnedImage<graphics::RGBA8> buffer;
  graphics::RGBA8 drawColour{1, 2, 3, 255};
  // How long a draw takes.
  int32_t drawMilliseconds = 0;

  bool onMouseClick(int32_t x, int32_t y, int32_t button, bool isDoubleClick, gui::MouseState s) override {
    return note("click %d,%d b%d%s %s", x, y, button, isDoubleClick ? " double" : "", stateText(s).c_str());
  }
  bool onMouseRelease(int32_t x, int32_t y, int32_t button, gui::MouseState s) override {
    return note("release %d,%d b%d %s", x, y, button, stateText(s).c_str());
  }
  bool onMouseWheel(int32_t x, int32_t y, int32_t wx, int32_t wy, gui::MouseState s) override {
    return note("wheel %d,%d %d,%d %s", x, y, wx, wy, stateText(s).c_str());
  }
  bool onMouseMove(int32_t x, int32_t y, int32_t dx, int32_t dy, gui::MouseState s) override {
    return note("move %d,%d d%d,%d %s", x, y, dx, dy, stateText(s).c_str());
  }
  bool onKeyDown(int32_t key) override { return note("keydown %d", key); }
  bool onKeyUp(int32_t key) override { return note("keyup %d", key); }
  // Sleeps inside the call, so a slow draw holds up the message loop as a real one would.
  void onDraw(int32_t format) override {
    note("draw %d", format);
    if (drawMilliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(drawMilliseconds));
    for (int32_t y = 0; y < buffer.height; ++y)
      for (int32_t x = 0; x < buffer.width; ++x) buffer.at(x, y) = drawColour;
  }
  // The view refers to this object's buffer, so the listener must outlive its use.
  graphics::ImageRef<graphics::RGBA8> onResized(int32_t width, int32_t height) override {
    note("resized %dx%d", width, height);
    buffer.setSize(width, height);
    return buffer.view();
  }
  void recomputeDirtyAreas() override { note("recompute"); }
  graphics::IntRect getDirtyRectangle() override {
    note("dirty?");
    return dirty;
  }
  void onMouseCaptureCancelled() override { note("capture cancelled"); }
  void onMouseExitedWindow() override { note("exited"); }
  void onAnimate(double dt, double time) override { note("animate %.3f %.3f", dt, time); }
  // Leaves no entry in the log, so cursor queries cannot disturb an expected list.
  int32_t getMouseCursor() override { return 0; }

  // Swaps the contents out and leaves the vector itself in place, so a pointer to events stays
  // valid.
  std::vector<std::string> take() {
    std::vector<std::string> all;
    all.swap(events);
    return all;
  }

 private:
  template <typename... A>
  bool note(const char* format, A... args) {
    // Longer text is cut to 159 characters plus the terminator. Arguments must match the format's
    // types, since the template passes them on unchecked.
    char text[160];
    std::snprintf(text, sizeof text, format, args...);
    events.emplace_back(text);
    return handled;
  }
};

}  // namespace vexel::window::testing
