// State chunks come from project files and banks may be damaged: whatever the bytes,
// the readers stay within them and every parameter keeps a value within its range.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "vexel/client/test_client.h"

using namespace vexel::client;
using namespace vexel::client::testing;

namespace {

void checkParameters(const Client& client) {
  for (size_t i = 0; i < client.parameterCount(); ++i) {
    Parameter* p = client.parameter(i);
    const double n = p->getNormalized();
    // Written as a negated range test so that NaN, which fails both comparisons, aborts too.
    if (!(n >= 0.0 && n <= 1.0)) std::abort();
    if (FloatParameter* f = p->asFloat()) {
      const double v = f->value();
      // NaN needs its own test here, since it is neither below the minimum nor above the maximum.
      if (std::isnan(v) || v < f->minimum() || v > f->maximum()) std::abort();
    }
    if (IntegerParameter* ip = p->asInteger())
      if (ip->value() < ip->minimum() || ip->value() > ip->maximum()) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One client serves the whole process, so an input starts from the parameter values and presets
  // that earlier inputs left behind.
  static ClientHolder* holder = new ClientHolder();
  TestClient& client = *holder->client;
  if (size == 0) return 0;
  const uint8_t* bytes = data + 1;
  const size_t length = size - 1;
  if (data[0] & 1) {
    vexel::Vec<Preset*> presets;
    // Bit 0 of the first byte selects the reader and bit 1 this argument: 3 passes -1, 1 passes 4.
    // With bit 0 clear, bit 1 has no effect.
    readPresetBankFXB(bytes, length, client, (data[0] & 2) ? -1 : 4, presets);
    for (Preset* p : presets) {
      if (p->values().size() != client.parameterCount() || p->name().length > 28) std::abort();
      p->applyToClient(client);
      // The presets handed back belong to this loop, which destroys each one once it has been
      // applied.
      vexel::destroyObject(p);
    }
  } else {
    client.presetBank().loadStateChunk(bytes, length);
    const int32_t index = client.presetBank().currentIndex();
    if (index < 0 || index >= client.presetBank().count()) std::abort();
  }
  checkParameters(client);
  return 0;
}
