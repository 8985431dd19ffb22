#pragma once
// What the timing programs hand the plug-in library: a host object that answers every
// call with nothing, so that only the plug-in's own work is measured, and the input.
#include <cstdint>
#include <vector>

#include "vexel/flp/types.h"

namespace bench {

using CreateEntry = vexel::flp::TFruityPlug* (*)(vexel::flp::TFruityPlugHost* host, intptr_t tag);

inline const vexel::flp::TFruityPlugHostMethods& bareHostMethods() {
  using namespace vexel::flp;
  static const TFruityPlugHostMethods methods = [] {
    TFruityPlugHostMethods m{};
    m.dispatch = [](TFruityPlugHost*, intptr_t, int32_t, intptr_t, intptr_t) -> intptr_t { return 0; };
    m.notifyParameterChanged = [](TFruityPlugHost*, intptr_t, int32_t, int32_t) {};
    m.sendMidi = [](TFruityPlugHost*, intptr_t, uint32_t) {};
    for (HostMethodUnused& slot : m.slots2to8) slot = [](TFruityPlugHost*) -> intptr_t { return 0; };
    for (HostMethodUnused& slot : m.slots10to44) slot = [](TFruityPlugHost*) -> intptr_t { return 0; };
    return m;
  }();
  return methods;
}

// Interleaved stereo noise, the same on every build.
inline std::vector<float> interleavedNoise(int32_t frames) {
  std::vector<float> v(size_t(frames) * 2);
  uint32_t x = 12345;
  for (float& s : v) {
    x = x * 1103515245u + 12345u;
    s = float(int32_t(x >> 8) - (1 << 23)) * (0.5f / float(1 << 23));
  }
  return v;
}

}  // namespace bench
