/*
 * Turns the header's bytes into host-order fields, checks them and fills the caller's descriptor.
 * A coding calls qoixHeaderValidForCoding first, then hands the accepted header to describeQoix
 * with the block size it wants. It allocates only after both return true.
 */
#include "tinct/codecs/qoix_header.h"

#include <cstring>

#include "tinct/image.h"
#include "vexel/core/bytes.h"

namespace tinct::codecs {

QoixHeader readQoixHeader(const uint8_t* bytes) {
  QoixHeader h;
  h.width = vexel::readBE32(bytes + 4);
  h.height = vexel::readBE32(bytes + 8);
  h.colourSpace = bytes[12];
  h.channels = bytes[13];
  h.bitDepth = bytes[14];
  h.alphaMode = bytes[15];
  h.compression = bytes[16];
  const uint32_t aspect = vexel::readBE32(bytes + 17);
  const uint32_t dpi = vexel::readBE32(bytes + 21);
  // The floats are stored as big-endian bit patterns, so they are swapped as integers and copied
  // bit for bit.
  std::memcpy(&h.pixelAspectRatio, &aspect, 4);
  std::memcpy(&h.dpi, &dpi, 4);
  return h;
}

bool qoixHeaderPlausible(const uint8_t* bytes, const QoixHeader& h) {
  // Width is tested before it divides, and dividing avoids a 32-bit product that could wrap: width
  // 20000 allows heights up to 19999.
  return std::memcmp(bytes, "qoix", 4) == 0 && h.width != 0 && h.height != 0 &&
         h.height < 400000000u / h.width && h.colourSpace <= 1;
}

bool qoixHeaderValidForCoding(const uint8_t* bytes, size_t length, size_t minimumLength,
                              QoixHeader* header) {
  if (!bytes || length < minimumLength) return false;
  const QoixHeader h = readQoixHeader(bytes);
  if (!qoixHeaderPlausible(bytes, h) || h.compression != 0) return false;
  *header = h;
  return true;
}

bool describeQoix(const QoixHeader& h, int32_t outputChannels, int32_t bytesPerSample,
                  uint64_t blockBytes, const DecodeBudget& budget, QoixDescriptor* d) {
  // Filled before either refusal, so the caller sees the dimensions even on false; pitch is set
  // only on success.
  d->width = h.width;
  d->height = h.height;
  d->channels = h.channels;
  d->bitDepth = h.bitDepth;
  d->alphaMode = h.alphaMode;
  d->compression = h.compression;
  d->pixelAspectRatio = h.pixelAspectRatio;
  d->dpi = h.dpi;
  if (exceedsSizeLimit(h.width, h.height)) return false;
  if (!budget.admits(uint64_t(h.width) * h.height, blockBytes)) {
    d->overBudget = true;
    return false;
  }
  d->pitch = int32_t(h.width) * outputChannels * bytesPerSample;  // at most 2^24 x 8
  return true;
}

}  // namespace tinct::codecs
