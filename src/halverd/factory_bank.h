#pragma once
// The factory presets: one FXB bank of 22 programs compiled into the library, of which
// the plug-in reads the first 14. factory_bank.inc is written by tools/make-factory-bank.
#include <cstddef>
#include <cstdint>

#include "halverd/halverd_param.h"

namespace halverd {

constexpr int32_t kFactoryProgramCount = 22;
constexpr int32_t kFactoryPresetCount = 14;
// The FXB layout: the bank's 28-byte header and 128 reserved bytes, then per program a
// 28-byte header, a 28-byte name and one 32-bit value per parameter.
constexpr size_t kFactoryBankSize = (28 + 128) + size_t(kFactoryProgramCount) * (28 + 28 + 4 * size_t(kParamCount));

extern const uint8_t kFactoryBank[kFactoryBankSize];

}  // namespace halverd
