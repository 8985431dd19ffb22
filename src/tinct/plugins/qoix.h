#pragma once
// Loader of QOIX, the library's own lossless container: a 25-byte header, then coded
// pixel data, optionally as one LZ4 block.
#include <cstddef>
#include <cstdint>

#include "tinct/codecs/qoix_header.h"
#include "tinct/plugin.h"

namespace tinct::plugins {

bool loadQOIX(TinctImage& image, const TinctIOCallbacks& io, void* handle, int32_t imageIndex,
              uint32_t flags, void* userData);
bool detectQOIX(const TinctIOCallbacks& io, void* handle);

// A new malloc'd block of decoded rows in `nativeType`, or null (nativeType -1 when the
// header itself was refused; descriptor->overBudget when the budget refused it).
uint8_t* decodeQOIXContainer(const uint8_t* bytes, size_t length, codecs::QoixDescriptor* descriptor,
                             uint32_t flags, const DecodeBudget& budget, int32_t* nativeType);

}  // namespace tinct::plugins
