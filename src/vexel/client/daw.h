#pragma once
// Host application and plug-in format, as the host binding reports them; the editor
// compares them with other values as plain numbers.
#include <cstdint>

namespace vexel::client {

enum class DAW : int32_t { FLStudio = 7 };
enum class PluginFormat : int32_t { FLStudio = 6 };

}  // namespace vexel::client
