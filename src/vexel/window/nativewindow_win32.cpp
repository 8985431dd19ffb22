/*
 * Opens the Win32 editor window and reports a refused parent as null.
 */
#include "vexel/window/nativewindow.h"

#include "vexel/core/object.h"
#include "vexel/window/win32window.h"

namespace vexel::window {

IWindow* createNativeWindow(void* parentWindow, IWindowListener& listener, int32_t width, int32_t height) {
  auto* window = createObject<Win32Window>(static_cast<HWND>(parentWindow), &listener, width, height);
  if (window->nativeHandle()) return window;
  // A failed open still leaves an allocated object to free.
  destroyObject(window);
  return nullptr;
}

}  // namespace vexel::window
