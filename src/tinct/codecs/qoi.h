#pragma once
// Decoder of the published QOI format.
#include <cstddef>
#include <cstdint>

#include "tinct/image.h"

namespace tinct::codecs {

struct QoiDescriptor {
  uint32_t width = 0;
  uint32_t height = 0;
  uint8_t channels = 0;
  uint8_t colourSpace = 0;
  bool overBudget = false;  // refused before allocating: the header asks for too much
};

// A new malloc'd block of width x height x channels bytes (channels 0: the file's), or
// null. The descriptor gets a valid header, also when the image is then refused for
// exceeding the library's size limit or the budget (before anything is allocated).
uint8_t* decodeQOI(const uint8_t* bytes, size_t length, QoiDescriptor* descriptor, int32_t channels,
                   const DecodeBudget& budget);

}  // namespace tinct::codecs
