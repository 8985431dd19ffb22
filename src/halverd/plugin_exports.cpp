// The library's one entry point lives in the host binding; this unit only anchors it.
#include "vexel/flp/entry.h"
