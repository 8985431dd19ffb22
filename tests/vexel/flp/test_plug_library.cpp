// The test plug-in library that flsim validates until the real plug-in runs in its place.
#include "vexel/flp/entry.h"
#include "vexel/flp/test_plug.h"

vexel::client::Client* vexel::flp::createPluginClient() {
  return vexel::client::createClient<vexel::flp::testing::PlugTestClient>();
}
