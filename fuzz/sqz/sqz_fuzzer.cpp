// Any bytes into the SQZ decoder: the size query, a buffer one byte short, then a decode
// into a buffer of exactly the required size with a pitch taken from the input.
#include <cstdint>
#include <cstdlib>

#include "tinct/codecs/sqz.h"

namespace {

// Keeps each run fast: the decoder's cost grows with the pixel count, not the input.
constexpr uint64_t kMaxFuzzPixels = 512 * 512;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t length) {
  using namespace tinct::codecs;
  SqzHeader header{};
  uint64_t size = 0;
  if (decodeSQZ(data, nullptr, 0, length, &size, &header) != kSqzOutputTooSmall) return 0;
  if (header.width * header.height > kMaxFuzzPixels) return 0;
  const uint64_t rowBytes = header.width * header.channels;
  const uint32_t pitch = uint32_t(rowBytes + (length > 6 ? data[6] % 5 : 0));
  size = 0;
  uint8_t probe = 0;
  if (decodeSQZ(data, &probe, pitch, length, &size, nullptr) != kSqzOutputTooSmall) std::abort();
  uint8_t* out = static_cast<uint8_t*>(std::malloc(size));
  if (!out) return 0;
  uint64_t short1 = size - 1;
  if (decodeSQZ(data, out, pitch, length, &short1, nullptr) != kSqzOutputTooSmall || short1 != size) std::abort();
  const int result = decodeSQZ(data, out, pitch, length, &size, nullptr);
  if (result != kSqzOk && result != kSqzOutOfMemory) std::abort();
  std::free(out);
  return 0;
}
