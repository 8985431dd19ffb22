#include "vexel/flp/entry.h"

// The host binding is not built yet: no plug-in object can be made.
extern "C" HALVERD_EXPORT void* CreatePlugInstance(void* /*host*/, intptr_t /*tag*/) { return nullptr; }
