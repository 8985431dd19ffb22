#pragma once
// The platform's own editor window, created inside the host's parent window.
#include <cstdint>

#include "vexel/window/window.h"

namespace vexel::window {

// The caller owns the result (destroyObject). Null when the parent is not a window that
// can take the editor; nothing is left behind then.
IWindow* createNativeWindow(void* parentWindow, IWindowListener& listener, int32_t width, int32_t height);

}  // namespace vexel::window
