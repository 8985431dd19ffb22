#pragma once
// The console's two pieces of character art, compiled into the library.
#include "tolvar/os/application.h"

namespace tolvar::os {

ConsoleArt consoleBootArt();
ConsoleArt consoleMenuHeaderArt();

}  // namespace tolvar::os
