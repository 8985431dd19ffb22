#pragma once
// The library's one entry point, and the one function the plug-in itself supplies.
#include <cstdint>

#include "vexel/client/client.h"
#include "vexel/flp/types.h"

#if defined(_WIN32)
#define HALVERD_EXPORT __declspec(dllexport)
#else
#define HALVERD_EXPORT __attribute__((visibility("default")))
#endif

namespace vexel::flp {

// Defined by the plug-in (exactly once per library): allocates its client and runs both
// construction phases, as vexel::client::createClient<T>() does. Called by the entry
// under the floating-point guard; the wrapper owns the result from then on.
client::Client* createPluginClient();

// The entry's work: null for a null host or a client whose layouts do not fit.
TFruityPlug* createPlugInstance(TFruityPlugHost* host, intptr_t hostTag);

}  // namespace vexel::flp

extern "C" HALVERD_EXPORT vexel::flp::TFruityPlug* CreatePlugInstance(vexel::flp::TFruityPlugHost* host,
                                                                       intptr_t hostTag);
