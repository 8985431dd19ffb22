#pragma once
// The factory presets: one FXB bank of 22 programs compiled into the library, of which
// the plug-in reads the first 14. factory_bank.inc is written by tools/make-factory-bank.
#include <cstddef>
#include <cstdint>

namespace halverd {

constexpr size_t kFactoryBankSize = 5260;
constexpr int32_t kFactoryProgramCount = 22;
constexpr int32_t kFactoryPresetCount = 14;

extern const uint8_t kFactoryBank[kFactoryBankSize];

}  // namespace halverd
