// What the plug-in library adds to the host binding: the client the entry creates.
#include "halverd/main.h"
#include "vexel/flp/entry.h"

vexel::client::Client* vexel::flp::createPluginClient() {
  return vexel::client::createClient<halverd::HalverdClient>();
}
