/*
 * Loads an SQZ image in two calls of the same decoder: the first, without an output buffer, yields
 * the header and the size needed, and the second fills a block allocated to that size. Between
 * them the budget, the size limits and the channel count are checked, so a file refused there
 * costs no pixel memory. Decoding failures are reported here, and only a finished block goes on to
 * deliverDecoded.
 */
#include "tinct/plugins/sqz.h"

#include <cstdlib>

#include "tinct/codecs/sqz.h"
#include "tinct/loader.h"

namespace tinct::plugins {

bool loadSQZ(TinctImage& image, const TinctIOCallbacks& io, void* handle, int32_t, uint32_t flags,
             void* userData) {
  const LoadContext& context = LoadContext::of(userData);
  size_t length = 0;
  // The flags are not checked first: a conflicting word fails in the conversion.
  uint8_t* input = readWholeStream(image, io, handle, flags, false, &length);
  if (!input) return false;
  codecs::SqzHeader header{};
  uint64_t size = 0;
  const char* failure = nullptr;
  DecodedPixels pixels;
  // With no buffer the good answer is kSqzOutputTooSmall; any other status, even success, is
  // treated as a failure below.
  const int query = codecs::decodeSQZ(input, nullptr, 0, length, &size, &header);
  // The size query refuses a header beyond the decoder's own limit as out of memory.
  const bool overBudget =
      query == codecs::kSqzOutOfMemory ||
      (query == codecs::kSqzOutputTooSmall &&
       !context.budget.admits(header.width * header.height, size + codecs::sqzWorkingBytes(header)));
  if (overBudget) {
    context.noteReason(kOverBudgetReason);
    failure = errors::outOfMemory;
  } else if (query != codecs::kSqzOutputTooSmall) {
    failure = errors::io;
  } else if (header.width > uint64_t(kMaxImageDimension) || header.height > uint64_t(kMaxImageDimension) ||
             size > kMaxStorageBytes) {
    failure = errors::sizeLimit;
  } else if (header.channels != 1 && header.channels != 3) {
    failure = errors::io;
  } else {
    // Rows are packed, so a width of 640 with 3 channels gives 1920. The dimensions were compared
    // as 64-bit values above, before this narrowing.
    const uint32_t pitch = uint32_t(header.width * header.channels);
    // A failed allocation is refused by the decoder (no output, non-zero size).
    uint8_t* block = static_cast<uint8_t*>(std::malloc(size));
    if (codecs::decodeSQZ(input, block, pitch, length, &size, nullptr) != codecs::kSqzOk) {
      std::free(block);
      failure = errors::io;
    } else {
      pixels.block = block;
      pixels.width = int64_t(header.width);
      pixels.height = int64_t(header.height);
      pixels.type = header.channels == 1 ? PixelType::l8 : PixelType::rgb8;
      pixels.pitch = int32_t(pitch);
    }
  }
  // Success and failure meet here, so the input is released before an error is reported.
  std::free(input);
  if (failure) return image.fail(failure);
  return deliverDecoded(image, pixels, flags, context);
}

bool detectSQZ(const TinctIOCallbacks& io, void* handle) {
  static constexpr uint8_t kMarker[] = {codecs::kSqzMarker};
  return probeSignature(io, handle, kMarker, sizeof(kMarker));
}

}  // namespace tinct::plugins
