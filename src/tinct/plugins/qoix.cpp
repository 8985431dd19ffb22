#include "tinct/plugins/qoix.h"

#include <lz4.h>

#include <cstdlib>
#include <cstring>

#include "tinct/codecs/qoi10b.h"
#include "tinct/codecs/qoi2avg.h"
#include "tinct/codecs/qoiplane.h"
#include "tinct/loader.h"
#include "vexel/core/bytes.h"

namespace tinct::plugins {
namespace {

constexpr size_t kRawSizeBytes = 4;
// LZ4 cannot expand one input byte to more than 255 output bytes.
constexpr uint64_t kLz4MaxRatio = 255;

int32_t nativeTypeOf(uint8_t channels, uint8_t bitDepth, uint8_t alphaMode) {
  const bool premultiplied = alphaMode == 2;
  const bool wide = bitDepth == 10;
  switch (channels) {
    case 1:
      return wide ? PixelType::l16 : PixelType::l8;
    case 2:
      return premultiplied ? (wide ? PixelType::lap16 : PixelType::lap8)
                           : (wide ? PixelType::la16 : PixelType::la8);
    case 3:
      return wide ? PixelType::rgb16 : PixelType::rgb8;
    default:
      return premultiplied ? (wide ? PixelType::rgbap16 : PixelType::rgbap8)
                           : (wide ? PixelType::rgba16 : PixelType::rgba8);
  }
}

// The decode array of an LZ4 file: the header (compression 0) and the raw coded data.
uint8_t* decompress(const uint8_t* bytes, size_t length, size_t* arrayLength) {
  if (length < codecs::kQoixHeaderBytes + kRawSizeBytes) return nullptr;
  const uint32_t rawSize = vexel::readBE32(bytes + codecs::kQoixHeaderBytes);
  const uint64_t blockBytes = length - codecs::kQoixHeaderBytes - kRawSizeBytes;
  if ((rawSize & 0x80000000u) || uint64_t(rawSize) + codecs::kQoixHeaderBytes > 0x7FFFFFFF ||
      blockBytes > 0x7FFFFFFF || uint64_t(rawSize) > blockBytes * kLz4MaxRatio) {
    return nullptr;
  }
  const size_t total = size_t(rawSize) + codecs::kQoixHeaderBytes;
  auto* array = static_cast<uint8_t*>(std::malloc(total));
  if (!array) return nullptr;
  std::memcpy(array, bytes, codecs::kQoixHeaderBytes);
  array[16] = 0;
  const int produced = LZ4_decompress_safe(
      reinterpret_cast<const char*>(bytes + codecs::kQoixHeaderBytes + kRawSizeBytes),
      reinterpret_cast<char*>(array + codecs::kQoixHeaderBytes), int(blockBytes), int(rawSize));
  if (produced < 0 || uint32_t(produced) != rawSize) {
    std::free(array);
    return nullptr;
  }
  *arrayLength = total;
  return array;
}

}  // namespace

uint8_t* decodeQOIXContainer(const uint8_t* bytes, size_t length, codecs::QoixDescriptor* descriptor,
                             uint32_t flags, int32_t* nativeType) {
  *nativeType = PixelType::none;
  if (length < codecs::kQoixHeaderBytes || loadFlagsConflict(flags)) return nullptr;
  const codecs::QoixHeader h = codecs::readQoixHeader(bytes);
  if ((h.bitDepth != 8 && h.bitDepth != 10) || h.channels < 1 || h.channels > 4 ||
      h.compression > 1) {
    return nullptr;
  }
  const int32_t type = nativeTypeOf(h.channels, h.bitDepth, h.alphaMode);
  // Refuse an oversized image before the LZ4 buffer is allocated.
  if (codecs::qoixHeaderPlausible(bytes, h) && exceedsSizeLimit(h.width, h.height)) {
    codecs::describeQoix(h, 0, 0, descriptor);
    return nullptr;
  }
  const uint8_t* array = bytes;
  size_t arrayLength = length;
  uint8_t* decompressed = nullptr;
  if (h.compression == 1) {
    decompressed = decompress(bytes, length, &arrayLength);
    if (!decompressed) return nullptr;
    array = decompressed;
  }
  *nativeType = type;
  const int32_t channels = pixelTypeChannels(type);
  uint8_t* block;
  if (h.bitDepth == 10) {
    block = codecs::decodeQoi10b(array, arrayLength, descriptor, channels);
  } else if (h.channels <= 2) {
    block = codecs::decodeQoiPlane(array, arrayLength, descriptor, channels);
  } else {
    block = codecs::decodeQoi2avg(array, arrayLength, descriptor, channels);
  }
  std::free(decompressed);
  return block;
}

bool loadQOIX(TinctImage& image, const TinctIOCallbacks& io, void* handle, int32_t, uint32_t flags,
              void*) {
  size_t length = 0;
  uint8_t* input = readWholeStream(image, io, handle, flags, true, &length);
  if (!input) return false;
  codecs::QoixDescriptor descriptor;
  DecodedPixels pixels;
  pixels.block = decodeQOIXContainer(input, length, &descriptor, flags, &pixels.type);
  std::free(input);
  pixels.width = descriptor.width;
  pixels.height = descriptor.height;
  pixels.pitch = descriptor.pitch;
  pixels.pixelAspectRatio = descriptor.pixelAspectRatio;
  pixels.dpi = descriptor.dpi;
  return deliverDecoded(image, pixels, flags);
}

bool detectQOIX(const TinctIOCallbacks& io, void* handle) {
  static constexpr uint8_t kMagic[] = {'q', 'o', 'i', 'x'};
  return probeSignature(io, handle, kMagic, sizeof(kMagic));
}

}  // namespace tinct::plugins
