#pragma once
// What the editor root asks of its window, and the events a window delivers to it.
// Coordinates are window client pixels.
#include <cstdint>

#include "vexel/graphics/image.h"
#include "vexel/graphics/rect.h"
#include "vexel/gui/element.h"
#include "vexel/window/pixelformat.h"

namespace vexel::window {

class IWindow {
 public:
  // Waits for one message of this window and dispatches it (for hosts that run their
  // own loop around the window).
  virtual void waitEventAndDispatch() = 0;
  virtual bool terminated() = 0;
  virtual uint32_t getTimeMs() = 0;
  virtual void* nativeHandle() = 0;
  // Resizes the client area; the listener's onResized has run when this returns.
  virtual bool requestResize(int32_t width, int32_t height, bool alsoParents) = 0;

  virtual ~IWindow() = default;
};

class IWindowListener {
 public:
  virtual bool onMouseClick(int32_t x, int32_t y, int32_t button, bool isDoubleClick, gui::MouseState state) = 0;
  virtual bool onMouseRelease(int32_t x, int32_t y, int32_t button, gui::MouseState state) = 0;
  virtual bool onMouseWheel(int32_t x, int32_t y, int32_t wheelX, int32_t wheelY, gui::MouseState state) = 0;
  virtual bool onMouseMove(int32_t x, int32_t y, int32_t dx, int32_t dy, gui::MouseState state) = 0;
  virtual bool onKeyDown(int32_t key) = 0;
  virtual bool onKeyUp(int32_t key) = 0;
  virtual void onDraw(int32_t pixelFormat) = 0;
  // The window buffer for the new client size, in the window's pixel format.
  virtual graphics::ImageRef<graphics::RGBA8> onResized(int32_t width, int32_t height) = 0;
  virtual void recomputeDirtyAreas() = 0;
  // Window coordinates; empty when nothing must be repainted.
  virtual graphics::IntRect getDirtyRectangle() = 0;
  virtual void onMouseCaptureCancelled() = 0;
  virtual void onMouseExitedWindow() = 0;
  virtual void onAnimate(double dt, double time) = 0;
  virtual int32_t getMouseCursor() = 0;

 protected:
  ~IWindowListener() = default;
};

}  // namespace vexel::window
