#pragma once
// Loader and detector of the library's own SQZ wavelet format.
#include "tinct/plugin.h"

namespace tinct::plugins {

bool loadSQZ(TinctImage& image, const TinctIOCallbacks& io, void* handle, int32_t imageIndex,
             uint32_t flags, void* userData);
bool detectSQZ(const TinctIOCallbacks& io, void* handle);

}  // namespace tinct::plugins
