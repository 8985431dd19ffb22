/*
 * Turns a QOIX file into decoded rows: the header is checked first, then size and memory limits,
 * then an LZ4 file is unpacked into a second array laid out like an uncompressed file, and one of
 * three codecs decodes whichever array applies. The loader wraps this with the stream read and
 * deliverDecoded. A refusal gives a null block, and the descriptor takes the dimensions and the
 * budget verdict to the delivery step.
 */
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

// The raw size is a big-endian 32-bit number between the header and the LZ4 block.
constexpr size_t kRawSizeBytes = 4;
// LZ4 cannot expand one input byte to more than 255 output bytes.
constexpr uint64_t kLz4MaxRatio = 255;

// Ten-bit samples are held in the 16-bit types. The default case stands for 4 channels, as the
// caller has already refused counts outside 1 to 4; alpha mode 2 matters only where there is an
// alpha channel.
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

// Bytes of the decode array an LZ4 file asks for: the header and the raw coded data; 0 for
// a file whose raw size cannot be right.
uint64_t decodeArrayBytes(const uint8_t* bytes, size_t length) {
  if (length < codecs::kQoixHeaderBytes + kRawSizeBytes) return 0;
  const uint32_t rawSize = vexel::readBE32(bytes + codecs::kQoixHeaderBytes);
  const uint64_t blockBytes = length - codecs::kQoixHeaderBytes - kRawSizeBytes;
  // LZ4_decompress_safe takes its sizes as int, so both must fit one. The ratio keeps a small file
  // from demanding a huge buffer: a block of 100 bytes can claim at most 25500 raw bytes.
  if ((rawSize & 0x80000000u) || uint64_t(rawSize) + codecs::kQoixHeaderBytes > 0x7FFFFFFF ||
      blockBytes > 0x7FFFFFFF || uint64_t(rawSize) > blockBytes * kLz4MaxRatio) {
    return 0;
  }
  // A raw size of 0 still gives the header length here, so 0 remains free to mean refusal.
  return uint64_t(rawSize) + codecs::kQoixHeaderBytes;
}

// The decode array of an LZ4 file: the header (compression 0) and the raw coded data.
uint8_t* decompress(const uint8_t* bytes, size_t length, size_t* arrayLength) {
  const size_t total = size_t(decodeArrayBytes(bytes, length));
  if (total == 0) return nullptr;
  const uint32_t rawSize = uint32_t(total - codecs::kQoixHeaderBytes);
  const uint64_t blockBytes = length - codecs::kQoixHeaderBytes - kRawSizeBytes;
  auto* array = static_cast<uint8_t*>(std::malloc(total));
  if (!array) return nullptr;
  std::memcpy(array, bytes, codecs::kQoixHeaderBytes);
  // The copied header must no longer announce LZ4, since the codecs read this array as an
  // uncompressed file.
  array[16] = 0;
  const int produced = LZ4_decompress_safe(
      reinterpret_cast<const char*>(bytes + codecs::kQoixHeaderBytes + kRawSizeBytes),
      reinterpret_cast<char*>(array + codecs::kQoixHeaderBytes), int(blockBytes), int(rawSize));
  // A block that yields too little is refused too, or the tail of the array would be uninitialised
  // memory.
  if (produced < 0 || uint32_t(produced) != rawSize) {
    std::free(array);
    return nullptr;
  }
  *arrayLength = total;
  return array;
}

}  // namespace

uint8_t* decodeQOIXContainer(const uint8_t* bytes, size_t length, codecs::QoixDescriptor* descriptor,
                             uint32_t flags, const DecodeBudget& budget, int32_t* nativeType) {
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
    // The descriptor is filled although nothing is decoded, because loadQOIX passes its dimensions
    // on with the null block.
    codecs::describeQoix(h, 0, 0, 0, budget, descriptor);
    return nullptr;
  }
  const int32_t channels = pixelTypeChannels(type);
  // The coding's block comes on top of the LZ4 array, which is held while it decodes.
  DecodeBudget codingBudget = budget;
  if (h.compression == 1 && codecs::qoixHeaderPlausible(bytes, h)) {
    const uint64_t arrayBytes = decodeArrayBytes(bytes, length);
    const uint64_t pixels = uint64_t(h.width) * h.height;
    const uint64_t pixelBytes = pixels * uint64_t(channels) * (h.bitDepth == 10 ? 2 : 1);
    // Both blocks exist at once, so their sum is tested: 100 x 100 pixels of 4 channels at 10 bits
    // need 80000 bytes plus the array. A wrong raw size counts as 0 here and fails in decompress.
    if (!budget.admits(pixels, arrayBytes + pixelBytes)) {
      codecs::describeQoix(h, 0, 0, 0, budget, descriptor);
      descriptor->overBudget = true;
      return nullptr;
    }
    codingBudget.maxWorkingBytes -= arrayBytes;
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
  uint8_t* block;
  // Depth is tested before channels: 10-bit files share one codec whatever their channel count,
  // while 8-bit files split into grey and colour.
  if (h.bitDepth == 10) {
    block = codecs::decodeQoi10b(array, arrayLength, descriptor, channels, codingBudget);
  } else if (h.channels <= 2) {
    block = codecs::decodeQoiPlane(array, arrayLength, descriptor, channels, codingBudget);
  } else {
    block = codecs::decodeQoi2avg(array, arrayLength, descriptor, channels, codingBudget);
  }
  // Null for an uncompressed file, where the array is the caller's own input and must not be freed
  // here.
  std::free(decompressed);
  return block;
}

bool loadQOIX(TinctImage& image, const TinctIOCallbacks& io, void* handle, int32_t, uint32_t flags,
              void* userData) {
  const LoadContext& context = LoadContext::of(userData);
  size_t length = 0;
  uint8_t* input = readWholeStream(image, io, handle, flags, true, &length);
  if (!input) return false;
  codecs::QoixDescriptor descriptor;
  DecodedPixels pixels;
  pixels.block =
      decodeQOIXContainer(input, length, &descriptor, flags, context.budget, &pixels.type);
  std::free(input);
  pixels.width = descriptor.width;
  pixels.height = descriptor.height;
  pixels.pitch = descriptor.pitch;
  pixels.pixelAspectRatio = descriptor.pixelAspectRatio;
  pixels.dpi = descriptor.dpi;
  pixels.overBudget = descriptor.overBudget;
  return deliverDecoded(image, pixels, flags, context);
}

bool detectQOIX(const TinctIOCallbacks& io, void* handle) {
  static constexpr uint8_t kMagic[] = {'q', 'o', 'i', 'x'};
  return probeSignature(io, handle, kMagic, sizeof(kMagic));
}

}  // namespace tinct::plugins
