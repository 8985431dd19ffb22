/*
 * Identifies an image format from its first bytes and runs the matching load function from the
 * format table. Every probe puts the stream back where it started, so probes can follow one
 * another and the loader still begins at the first byte. The outcome of a load travels in the
 * record's errorMessage, where null means success.
 */
#include "tinct/plugin.h"

#include <cstring>

#include "tinct/loader.h"
#include "vexel/core/bytes.h"

namespace tinct {
namespace {

bool readAt(const TinctIOCallbacks& io, void* handle, uint8_t* out, size_t length) {
  return io.read(out, 1, length, handle) == length;
}

// "BM", 12 bytes skipped, then a known header size (little-endian).
bool probeBMP(const TinctIOCallbacks& io, void* handle) {
  const int32_t start = io.tell(handle);
  if (start < 0) return false;
  uint8_t magic[2];
  uint8_t size[4];
  // The chain stops at the first failed step, so size is only looked at below when all four bytes
  // arrived.
  bool match = readAt(io, handle, magic, 2) && magic[0] == 'B' && magic[1] == 'M' &&
               io.seek(handle, 12, 1) == 0 && readAt(io, handle, size, 4);
  if (match) {
    const uint32_t headerSize = vexel::readLE32(size);
    match = headerSize == 12 || headerSize == 40 || headerSize == 52 || headerSize == 56 ||
            headerSize == 108 || headerSize == 124;
  }
  // The seek stands first so that it runs after a mismatch too; the next probe depends on the
  // position.
  return io.seek(handle, start, 0) == 0 && match;
}

}  // namespace

bool probeSignature(const TinctIOCallbacks& io, void* handle, const uint8_t* signature,
                    size_t length) {
  uint8_t bytes[16];
  // Longer signatures are refused before the stream is touched.
  if (length > sizeof(bytes)) return false;
  const int32_t start = io.tell(handle);
  const bool read = readAt(io, handle, bytes, length);
  const bool restored = start >= 0 && io.seek(handle, start, 0) == 0;
  // A short read fails here before memcmp could look at unset bytes.
  return read && restored && std::memcmp(bytes, signature, length) == 0;
}

int32_t identifyFormat(const TinctIOCallbacks& io, void* handle) {
  // A format with a decoder owns its signature; the others are only recognised here.
  const auto detected = [&](int32_t format) { return kImageFormats[format].detect(io, handle); };
  static constexpr uint8_t kDds[] = {'D', 'D', 'S', ' '};
  static constexpr uint8_t kGif87[] = {'G', 'I', 'F', '8', '7', 'a'};
  static constexpr uint8_t kGif89[] = {'G', 'I', 'F', '8', '9', 'a'};
  static constexpr uint8_t kJpegXL[] = {0xFF, 0x0A};
  if (detected(ImageFormat::jpeg)) return ImageFormat::jpeg;
  if (detected(ImageFormat::png)) return ImageFormat::png;
  if (detected(ImageFormat::qoi)) return ImageFormat::qoi;
  if (detected(ImageFormat::qoix)) return ImageFormat::qoix;
  if (probeSignature(io, handle, kDds, sizeof(kDds))) return ImageFormat::dds;
  if (probeSignature(io, handle, kGif87, sizeof(kGif87)) ||
      probeSignature(io, handle, kGif89, sizeof(kGif89))) {
    return ImageFormat::gif;
  }
  if (probeBMP(io, handle)) return ImageFormat::bmp;
  if (probeSignature(io, handle, kJpegXL, sizeof(kJpegXL))) return ImageFormat::jpegXL;
  if (detected(ImageFormat::sqz)) return ImageFormat::sqz;
  return -1;
}

bool TinctImage::loadFromMemory(size_t size, const void* bytes, uint32_t flags,
                                const DecodeBudget& budget, LoadReport* report) {
  // The old pixels are freed before the input is read, so bytes must not point into this record's
  // own pixels.
  clear();
  if (report) *report = LoadReport();
  LoadContext context{budget, report};
  MemoryStream stream = MemoryStream::borrow(bytes, size);
  const int32_t format = identifyFormat(kMemoryStreamCallbacks, &stream);
  // Cleared so that a text found after the load can only come from the load.
  errorMessage = nullptr;
  if (format < 0) return fail(errors::unidentified);
  const LoadFunction load = kImageFormats[format].load;
  if (!load) return fail(errors::notInThisBuild);
  // The returned bool is ignored; a load function must set errorMessage to signal failure.
  load(*this, kMemoryStreamCallbacks, &stream, 0, flags, &context);
  // The stream is borrowed, so this only resets it and leaves the caller's bytes alone.
  stream.release();
  return errorMessage == nullptr;
}

}  // namespace tinct
