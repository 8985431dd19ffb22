/*
 * Holds the two ends of a load: readWholeStream copies a stream into a heap buffer for a decoder,
 * and deliverDecoded turns the decoder's result into a filled record or one of the fixed error
 * texts. LoadContext passes the budget and the optional report between them and the load function.
 */
#include "tinct/loader.h"

#include <cstdlib>

namespace tinct {

const LoadContext& LoadContext::of(const void* userData) {
  static constexpr LoadContext kDefault{};
  // The default has static storage, so the returned reference stays valid after the call. Other
  // user data must point at a LoadContext; the cast cannot check it.
  return userData ? *static_cast<const LoadContext*>(userData) : kDefault;
}

uint8_t* readWholeStream(TinctImage& image, const TinctIOCallbacks& io, void* handle,
                         uint32_t flags, bool checkFlags, size_t* length) {
  *length = 0;
  if (io.seek(handle, 0, 2) != 0) {
    image.fail(errors::io);
    return nullptr;
  }
  const int32_t end = io.tell(handle);
  if (io.seek(handle, 0, 0) != 0) {
    image.fail(errors::io);
    return nullptr;
  }
  // A failed tell (-1) ends here as well; one spare byte keeps an empty stream from a null block.
  uint8_t* buffer = end < 0 ? nullptr : static_cast<uint8_t*>(std::malloc(size_t(end) + 1));
  if (!buffer) {
    image.fail(errors::decodeAllocation);
    return nullptr;
  }
  // This comes after the seeks and the allocation, so a failure there is reported ahead of
  // conflicting flags.
  if (checkFlags && loadFlagsConflict(flags)) {
    std::free(buffer);
    image.fail(errors::invalidFlags);
    return nullptr;
  }
  if (io.read(buffer, 1, uint64_t(end), handle) != uint64_t(end)) {
    std::free(buffer);
    image.fail(errors::io);
    return nullptr;
  }
  *length = size_t(end);
  return buffer;
}

bool deliverDecoded(TinctImage& image, const DecodedPixels& pixels, uint32_t flags,
                    const LoadContext& context) {
  // The size is tested first because the header's dimensions are present even without a block; an
  // oversized image thus gets the size text, not the general decoding one.
  if (exceedsSizeLimit(pixels.width, pixels.height)) {
    std::free(pixels.block);
    return image.fail(errors::sizeLimit);
  }
  if (pixels.overBudget) {
    context.noteReason(kOverBudgetReason);
    return image.fail(errors::outOfMemory);
  }
  if (!pixels.block) return image.fail(errors::decodingFailed);
  image.allocation = pixels.block;
  image.data = static_cast<uint8_t*>(pixels.block);
  image.width = int32_t(pixels.width);
  image.height = int32_t(pixels.height);
  image.layout = 0;
  image.type = pixels.type;
  image.pitch = pixels.pitch;
  image.layers = 1;
  image.layerOffset = 0;
  image.pixelAspectRatio = pixels.pixelAspectRatio;
  image.dpi = pixels.dpi;
  image.errorMessage = nullptr;
  // The conversion works on the record itself, so every field has to be set before it.
  return image.convertTo(applyLoadFlags(pixels.type, flags), flags);
}

}  // namespace tinct
