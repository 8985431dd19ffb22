#pragma once
// Loader of the published QOI format.
#include "tinct/plugin.h"

namespace tinct::plugins {

bool loadQOI(TinctImage& image, const TinctIOCallbacks& io, void* handle, int32_t imageIndex,
             uint32_t flags, void* userData);
bool detectQOI(const TinctIOCallbacks& io, void* handle);

}  // namespace tinct::plugins
