#pragma once
// The format table and format identification. A format whose row has no load function
// is recognised and refused with "Cannot decode this image format in this build".
#include <cstddef>
#include <cstdint>

#include "tinct/image.h"
#include "tinct/io.h"

namespace tinct {

namespace ImageFormat {
enum : int32_t { jpeg = 0, png, qoi, qoix, dds, tga, gif, bmp, jpegXL, sqz, count };
}

// Load functions read only through the callbacks; image index and user data are unused.
using LoadFunction = bool (*)(TinctImage& image, const TinctIOCallbacks& io, void* handle,
                              int32_t imageIndex, uint32_t flags, void* userData);
using SaveFunction = bool (*)(const TinctImage& image, const TinctIOCallbacks& io, void* handle,
                              int32_t imageIndex, uint32_t flags);
// Leaves the stream where it found it.
using DetectFunction = bool (*)(const TinctIOCallbacks& io, void* handle);

struct ImageFormatRow {
  const char* name;
  const char* extensions;
  const char* mimeType;
  LoadFunction load;
  SaveFunction save;
  DetectFunction detect;
};

// Indexed by ImageFormat; defined in format_table.cpp.
extern const ImageFormatRow kImageFormats[ImageFormat::count];

// The ImageFormat of the bytes at the stream's position, or -1; TGA is never returned.
int32_t identifyFormat(const TinctIOCallbacks& io, void* handle);

// True when the stream holds `signature` at its position; the position is restored.
bool probeSignature(const TinctIOCallbacks& io, void* handle, const uint8_t* signature, size_t length);

}  // namespace tinct
