/*
 * Connects the JPEG decoder to the format table. The decoder pulls its input through
 * jpegStreamRead, and the pixel buffer it returns passes to deliverDecoded, which applies the full
 * flags. The component count requested up front is only a first step towards the wanted type.
 */
#include "tinct/plugins/jpeg.h"

#include <cstdlib>

#include "tinct/codecs/jpegload.h"
#include "tinct/loader.h"
#include "tinct/plugin.h"

namespace tinct::plugins {

namespace {

// Only explicit requests shape the decode; everything else is left to the conversion.
int32_t requestedComponents(uint32_t flags) {
  using namespace LoadFlags;
  // Greyscale together with alpha yields -1, as no two-component decode is requested; the
  // conversion has to produce that type.
  if (flags & greyscale) return (flags & noAlpha) && !(flags & alpha) ? 1 : -1;
  if (flags & rgb) {
    if (flags & alpha) return 4;
    if (flags & noAlpha) return 3;
  }
  return -1;
}

}  // namespace

int32_t jpegStreamRead(uint8_t* buffer, int32_t size, uint8_t* endOfStream, void* context) {
  const auto* stream = static_cast<const JpegStreamContext*>(context);
  const uint64_t got = stream->io->read(buffer, 1, uint64_t(size), stream->handle);
  // Asked after the read, so over a memory stream the call that takes the last byte already
  // reports the end.
  if (endOfStream) *endOfStream = stream->io->eof(stream->handle) != 0;
  return int32_t(got);
}

bool detectJpeg(const TinctIOCallbacks& io, void* handle) {
  static constexpr uint8_t kStartOfImage[] = {0xFF, 0xD8};
  return probeSignature(io, handle, kStartOfImage, sizeof(kStartOfImage));
}

bool loadJpeg(TinctImage& image, const TinctIOCallbacks& io, void* handle, int32_t, uint32_t flags,
              void* userData) {
  if (loadFlagsConflict(flags)) return image.fail(errors::invalidFlags);
  const LoadContext& context = LoadContext::of(userData);
  const int32_t requested = requestedComponents(flags);
  JpegStreamContext stream{&io, handle};
  int32_t width = 0, height = 0, components = 0;
  float aspectRatio = 0, dpi = 0;
  codecs::JpegDecodeDetails details;
  const codecs::JpegBuffer buffer =
      codecs::decodeJpegStream(jpegStreamRead, &stream, &width, &height, &components,
                               &aspectRatio, &dpi, requested, context.budget, &details);
  // Copied before the failure test, so the report is filled for a failed decode as well.
  if (context.report) context.report->truncated = details.truncated;
  if (!buffer.data) {
    context.noteReason(codecs::jpegErrorReason(details.errorCode));
    return image.fail(details.errorCode == codecs::kJpegOverBudget ? errors::outOfMemory
                                                                   : errors::decodingFailed);
  }
  // This tests the decoder's reported count even when a request overrides it below. The buffer
  // still belongs to this function here and must be freed.
  if (components != 1 && components != 3 && components != 4) {
    std::free(buffer.data);
    return image.fail(errors::componentCount);
  }
  // The count present in the buffer: 3 reported components with 4 requested give n = 4, type rgba8
  // and, at width 100, a pitch of 400 bytes.
  const int32_t n = requested < 0 ? components : requested;
  DecodedPixels pixels;
  pixels.block = buffer.data;
  pixels.width = width;
  pixels.height = height;
  pixels.type = n == 1 ? PixelType::l8 : n == 3 ? PixelType::rgb8 : PixelType::rgba8;
  pixels.pitch = n * width;
  pixels.pixelAspectRatio = aspectRatio;
  pixels.dpi = dpi;
  return deliverDecoded(image, pixels, flags, context);
}

}  // namespace tinct::plugins
