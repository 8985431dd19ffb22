#pragma once
// QOIX coding of 10-bit images of 1 to 4 channels into 16-bit samples: a bit stream of
// operations with an averaging predictor, runs, alpha adjustments and literals.
#include <cstddef>
#include <cstdint>

#include "tinct/codecs/qoix_header.h"

namespace tinct::codecs {

// A new malloc'd block of width x height x channels 16-bit samples (channels 0: the
// header's), or null. A stream that ends early, or an end operation before the last
// pixel, repeats the last pixel to the end.
uint8_t* decodeQoi10b(const uint8_t* bytes, size_t length, QoixDescriptor* descriptor,
                      int32_t channels, const DecodeBudget& budget);

}  // namespace tinct::codecs
