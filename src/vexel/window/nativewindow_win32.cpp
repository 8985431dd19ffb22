#include "vexel/window/nativewindow.h"

#include "vexel/core/alloc.h"

namespace vexel::window {

// The Win32 child window is not part of this build yet; nothing opens the editor
// through it, and asking for it must not silently give an invisible window.
IWindow* createNativeWindow(void*, IWindowListener&, int32_t, int32_t) {
  fatalTrap("the Win32 editor window is not available in this build");
}

}  // namespace vexel::window
