#pragma once
// SQZ decoder: one bit stream of a 48-bit header and the bit planes of wavelet
// coefficients, coarse first, so that any prefix past the header decodes to a coarser image.
#include <cstdint>

#include "tinct/codecs/sqz_format.h"

namespace tinct::codecs {

enum SqzResult : int {
  kSqzOk = 0,
  kSqzOutOfMemory = -1,
  kSqzInvalid = -2,         // invalid call or not an SQZ stream
  kSqzOutputTooSmall = -3,  // *size now holds the required byte count
  kSqzUnsupported = -4,     // header values outside the supported sizes and level counts
};

// The decoder's coefficient block, lists and scan-ordered values take 12 bytes per sample
// and channel; a header asking for more than this in total is refused as out of memory before anything
// is allocated, since a few bytes of stream can ask for tens of gigabytes.
inline constexpr uint64_t kSqzMaxWorkingBytes = uint64_t(1) << 31;
inline uint64_t sqzWorkingBytes(const SqzHeader& h) { return h.width * h.height * h.channels * 12; }

// Decodes `length` bytes at `data` into 8-bit pixels (grey, or R G B) with rows `pitch`
// bytes apart. *size must be at least (height - 1) * pitch + width * channels and at least
// width * height * channels; a null output with *size 0 is the size query (-3, *size and
// *header filled). `header` may be null.
int decodeSQZ(const uint8_t* data, uint8_t* output, uint32_t pitch, uint64_t length, uint64_t* size,
              SqzHeader* header);

}  // namespace tinct::codecs
