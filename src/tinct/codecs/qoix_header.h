#pragma once
// The 25-byte QOIX header, shared by the container and its three pixel codings.
#include <cstddef>
#include <cstdint>

#include "tinct/image.h"

namespace tinct::codecs {

inline constexpr size_t kQoixHeaderBytes = 25;
// Coded pixel data ends with 4 bytes that are never decoded.
inline constexpr size_t kQoixTailBytes = 4;

struct QoixDescriptor {
  uint32_t width = 0;
  uint32_t height = 0;
  int32_t pitch = 0;  // bytes per decoded row
  uint8_t channels = 0;
  uint8_t bitDepth = 0;
  uint8_t alphaMode = 0;
  uint8_t compression = 0;
  float pixelAspectRatio = __builtin_nanf("");
  float dpi = __builtin_nanf("");
  bool overBudget = false;  // refused before allocating: the header asks for too much
};

struct QoixHeader {
  uint32_t width, height;
  uint8_t colourSpace, channels, bitDepth, alphaMode, compression;
  float pixelAspectRatio, dpi;
};

// Reads the fields of a buffer of at least kQoixHeaderBytes.
QoixHeader readQoixHeader(const uint8_t* bytes);

// Magic, a non-empty image of fewer than 400,000,000 pixels, colour-space tag 0 or 1.
bool qoixHeaderPlausible(const uint8_t* bytes, const QoixHeader& header);

// The checks every coding makes of its decode array: a plausible header, no compression left.
bool qoixHeaderValidForCoding(const uint8_t* bytes, size_t length, size_t minimumLength,
                              QoixHeader* header);

// Copies the header into the descriptor; true when the image fits the library's size limit
// and a block of blockBytes fits the budget, so that a coding may allocate it.
bool describeQoix(const QoixHeader& header, int32_t outputChannels, int32_t bytesPerSample,
                  uint64_t blockBytes, const DecodeBudget& budget, QoixDescriptor* descriptor);

}  // namespace tinct::codecs
