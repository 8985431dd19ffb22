#pragma once
// QOIX coding of 8-bit RGB and RGBA images: median prediction from the row above, a
// 64-entry ring of recent colours, runs and alpha adjustments.
#include <cstddef>
#include <cstdint>

#include "tinct/codecs/qoix_header.h"

namespace tinct::codecs {

// A new malloc'd block of width x height x channels bytes (channels 0: the header's), or
// null. A stream that ends early repeats its last pixel to the end.
uint8_t* decodeQoi2avg(const uint8_t* bytes, size_t length, QoixDescriptor* descriptor,
                       int32_t channels, const DecodeBudget& budget);

}  // namespace tinct::codecs
