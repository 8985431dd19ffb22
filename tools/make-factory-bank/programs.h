#pragma once
// The factory programs as the sound designers left them: every value not listed is the
// parameter's default. Switches and enumerations are given by their value and go
// through the parameter's own mapping; continuous values are the stored normalized
// values (the plain readings in the comments are rounded for display).
#include <cstdint>

#include "halverd/halverd_param.h"

namespace halverd::bank {

struct Setting {
  HalverdParam parameter;
  enum Kind : uint8_t { kNormalized, kValue } kind;
  double amount;  // normalized value, or the enumeration index / switch state
};

struct Program {
  const char* name;
  bool delaySyncFree;  // "Delay Sync" stored as "Free" instead of its default
  const Setting* settings;
  int32_t settingCount;
};

// The kFactoryProgramCount programs in bank order; the plug-in reads the first kFactoryPresetCount.
const Program* programs();
int32_t programCount();

}  // namespace halverd::bank
