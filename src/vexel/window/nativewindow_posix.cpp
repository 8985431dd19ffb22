#include "vexel/window/nativewindow.h"

#include "vexel/core/object.h"
#include "vexel/window/headlesswindow.h"

namespace vexel::window {

// There is no window system here: the editor runs offscreen, as in the tests and tools.
IWindow* createNativeWindow(void*, IWindowListener& listener, int32_t width, int32_t height) {
  return createObject<HeadlessWindow>(listener, width, height);
}

}  // namespace vexel::window
