#pragma once
// The JPEG entry of the format table: detection and loading through the stream callbacks.
#include <cstdint>

#include "tinct/image.h"
#include "tinct/io.h"

namespace tinct::plugins {

bool detectJpeg(const TinctIOCallbacks& io, void* handle);
bool loadJpeg(TinctImage& image, const TinctIOCallbacks& io, void* handle, int32_t imageIndex,
              uint32_t flags, void* userData);

// What the loader hands the decoder as its read callback's user data.
struct JpegStreamContext {
  const TinctIOCallbacks* io;
  void* handle;
};

// The decoder's read callback over a stream; never reports a failure.
int32_t jpegStreamRead(uint8_t* buffer, int32_t size, uint8_t* endOfStream, void* context);

}  // namespace tinct::plugins
