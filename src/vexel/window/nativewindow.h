#pragma once
// The platform's own editor window, created inside the host's parent window.
#include <cstdint>

#include "vexel/window/window.h"

namespace vexel::window {

// The caller owns the result (destroyObject).
IWindow* createNativeWindow(void* parentWindow, IWindowListener& listener, int32_t width, int32_t height);

}  // namespace vexel::window
