#pragma once
// QOIX coding of 8-bit grey and grey-with-alpha images: 4-bit units, averaging prediction
// from the left and the row above, runs and alpha adjustments.
#include <cstddef>
#include <cstdint>

#include "tinct/codecs/qoix_header.h"

namespace tinct::codecs {

// A new malloc'd block of width x height x channels bytes (channels 0: the header's), or
// null. A stream that ends early repeats its last pixel to the end.
uint8_t* decodeQoiPlane(const uint8_t* bytes, size_t length, QoixDescriptor* descriptor,
                        int32_t channels, const DecodeBudget& budget);

}  // namespace tinct::codecs
