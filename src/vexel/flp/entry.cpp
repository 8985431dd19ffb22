/*
 * Exports the creation function the host calls, which passes the plug-in's new client on to the
 * wrapper.
 */
#include "vexel/flp/entry.h"

#include "vexel/core/fpcontrol.h"
#include "vexel/flp/client.h"

namespace vexel::flp {

TFruityPlug* createPlugInstance(TFruityPlugHost* host, intptr_t hostTag) {
  if (!host) return nullptr;
  // Taken before the client is built, so its construction is covered too.
  FPControl guard;
  return FLPCLient::create(host, hostTag, createPluginClient());
}

}  // namespace vexel::flp

extern "C" HALVERD_EXPORT vexel::flp::TFruityPlug* CreatePlugInstance(vexel::flp::TFruityPlugHost* host,
                                                                       intptr_t hostTag) {
  return vexel::flp::createPlugInstance(host, hostTag);
}
