// libFuzzer harness for the JPEG decoder. The first byte picks the requested components and
// how many bytes each read hands out; the rest is the file.
#include <cstddef>
#include <cstdint>

#include "tinct/codecs/jpeg_memory.h"

namespace {

// Frames of up to 16384 x 16384 are legal and decode from fill bytes alone; keep the runs
// short by skipping inputs where any frame header asks for more than 4 megapixels.
bool asksForHugeFrame(const uint8_t* data, size_t size) {
  for (size_t i = 0; i + 9 < size; ++i) {
    if (data[i] != 0xFF || data[i + 1] < 0xC0 || data[i + 1] > 0xC2) continue;
    const uint32_t height = uint32_t(data[i + 5]) << 8 | data[i + 6];
    const uint32_t width = uint32_t(data[i + 7]) << 8 | data[i + 8];
    if (uint64_t(width) * height > (uint64_t(1) << 22)) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || asksForHugeFrame(data, size)) return 0;
  static constexpr int32_t kRequested[4] = {-1, 1, 3, 4};
  static constexpr int32_t kChunks[4] = {1 << 30, 1, 7, 8191};
  const int32_t requested = kRequested[data[0] & 3];
  const int32_t chunk = kChunks[(data[0] >> 2) & 3];
  jpegtest::decodeMemory(data + 1, size - 1, requested, chunk);
  return 0;
}
