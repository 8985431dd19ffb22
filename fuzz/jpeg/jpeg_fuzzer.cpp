// libFuzzer harness for the JPEG decoder. The first byte picks the requested components and
// how many bytes each read hands out; the rest is the file.
#include <cstddef>
#include <cstdint>

#include "tinct/codecs/jpeg_memory.h"

namespace {

// Frames of up to 16384 x 16384 are legal and decode from fill bytes alone; a small budget
// refuses the large ones before any work, so that every input stays quick.
constexpr tinct::DecodeBudget kFuzzBudget{uint64_t(1) << 22, uint64_t(128) << 20};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static constexpr int32_t kRequested[4] = {-1, 1, 3, 4};
  static constexpr int32_t kChunks[4] = {1 << 30, 1, 7, 8191};
  const int32_t requested = kRequested[data[0] & 3];
  const int32_t chunk = kChunks[(data[0] >> 2) & 3];
  jpegtest::decodeMemory(data + 1, size - 1, requested, chunk, kFuzzBudget);
  return 0;
}
