/*
 * Runs the streaming decoder over bytes held in memory and gathers its results in one value.
 * decodeMemory hands the decoder readMemory as its callback with a MemoryReader as the user
 * pointer, then copies the pixels out and frees the decoder's buffer. The chunk size can be
 * lowered to make the input arrive in small pieces.
 */
#pragma once
// Decoding a JPEG held in memory, for the tests, the fixture generator and the fuzzer.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tinct/codecs/jpegload.h"

namespace jpegtest {

// Borrows the bytes, which must outlive the decode. position never passes size.
struct MemoryReader {
  const uint8_t* data;
  size_t size;
  size_t position = 0;
  int32_t chunk = 1 << 30;  // largest count handed out per call
};

// Hands out the smallest of what is left, maxBytes and chunk. With 10 bytes and a chunk of 4, the
// calls return 4, 4 and 2, and the end flag is set together with the last 2. maxBytes must not be
// negative, since it is compared as unsigned.
inline int32_t readMemory(uint8_t* buffer, int32_t maxBytes, uint8_t* endOfStream, void* user) {
  auto* r = static_cast<MemoryReader*>(user);
  size_t n = r->size - r->position;
  if (n > size_t(maxBytes)) n = size_t(maxBytes);
  if (n > size_t(r->chunk)) n = size_t(r->chunk);
  memcpy(buffer, r->data + r->position, n);
  r->position += n;
  if (endOfStream) *endOfStream = r->position == r->size;
  return int32_t(n);
}

struct Decoded {
  bool ok = false;
  bool truncated = false;
  int32_t width = 0, height = 0, components = 0, error = 0;
  float aspectRatio = 0, dpi = 0;
  std::vector<uint8_t> pixels;
};

inline Decoded decodeMemory(const uint8_t* data, size_t size, int32_t requested = -1,
                            int32_t chunk = 1 << 30,
                            const tinct::DecodeBudget& budget = tinct::DecodeBudget()) {
  MemoryReader reader{data, size, 0, chunk};
  Decoded d;
  tinct::codecs::JpegDecodeDetails details;
  tinct::codecs::JpegBuffer buffer =
      tinct::codecs::decodeJpegStream(readMemory, &reader, &d.width, &d.height, &d.components,
                                      &d.aspectRatio, &d.dpi, requested, budget, &details);
  d.error = details.errorCode;
  d.truncated = details.truncated;
  d.ok = buffer.data != nullptr;
  if (d.ok) d.pixels.assign(buffer.data, buffer.data + buffer.length);
  // Also reached after a failed decode, where freeing null does nothing.
  free(buffer.data);
  return d;
}

inline Decoded decodeMemory(const std::vector<uint8_t>& file, int32_t requested = -1) {
  return decodeMemory(file.data(), file.size(), requested);
}

// FNV-1a, 64-bit: the expected decode of a committed fixture.
inline uint64_t fnv1a(const std::vector<uint8_t>& bytes) {
  uint64_t h = 1469598103934665603ull;
  for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
  return h;
}

}  // namespace jpegtest
