/*
 * Loads a QOI image by reading the whole stream, decoding it in one call and passing the block,
 * its geometry and the budget verdict to deliverDecoded. A null block from a failed decode takes
 * the same route, so there is no separate error path after the read.
 */
#include "tinct/plugins/qoi.h"

#include <cstdlib>

#include "tinct/codecs/qoi.h"
#include "tinct/loader.h"

namespace tinct::plugins {

bool loadQOI(TinctImage& image, const TinctIOCallbacks& io, void* handle, int32_t, uint32_t flags,
             void* userData) {
  const LoadContext& context = LoadContext::of(userData);
  size_t length = 0;
  uint8_t* input = readWholeStream(image, io, handle, flags, true, &length);
  if (!input) return false;
  // Only colour requests shape the decode; grey comes from the conversion.
  int32_t channels = 0;
  if ((flags & LoadFlags::rgb) && (flags & LoadFlags::alpha)) channels = 4;
  if ((flags & LoadFlags::rgb) && (flags & LoadFlags::noAlpha)) channels = 3;
  codecs::QoiDescriptor descriptor;
  DecodedPixels pixels;
  pixels.block = codecs::decodeQOI(input, length, &descriptor, channels, context.budget);
  std::free(input);
  // Zero left the choice to the file, so its own channel count now decides type and pitch: 100
  // pixels of 3 channels make rows of 300 bytes.
  if (channels == 0) channels = descriptor.channels;
  pixels.width = descriptor.width;
  pixels.height = descriptor.height;
  pixels.type = channels == 3 ? PixelType::rgb8 : PixelType::rgba8;
  pixels.pitch = int32_t(descriptor.width * uint32_t(channels));
  pixels.overBudget = descriptor.overBudget;
  return deliverDecoded(image, pixels, flags, context);
}

bool detectQOI(const TinctIOCallbacks& io, void* handle) {
  static constexpr uint8_t kMagic[] = {'q', 'o', 'i', 'f'};
  return probeSignature(io, handle, kMagic, sizeof(kMagic));
}

}  // namespace tinct::plugins
