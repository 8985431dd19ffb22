// Driver of the JPEG decoder and its allocation arena.
#include "tinct/codecs/jpegload.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "tinct/codecs/jpegload_state.h"

namespace tinct::codecs {

namespace {

constexpr uint64_t kArenaBlockBytes = 32512;

// Integer luma of JFIF, the same weights as the colour-to-grey conversion elsewhere.
inline uint8_t lumaOf(const uint8_t* rgba) {
  return uint8_t((19595u * rgba[0] + 38470u * rgba[1] + 7471u * rgba[2] + 32768u) >> 16);
}

void packRow(uint8_t* dst, const uint8_t* src, int32_t width, int32_t n, int32_t frameComponents) {
  if (frameComponents == 1) {
    switch (n) {
      case 1: memcpy(dst, src, size_t(width)); break;
      case 3:
        for (int32_t x = 0; x < width; ++x, dst += 3) dst[0] = dst[1] = dst[2] = src[x];
        break;
      default:
        for (int32_t x = 0; x < width; ++x, dst += 4) {
          dst[0] = dst[1] = dst[2] = src[x];
          dst[3] = 255;
        }
        break;
    }
    return;
  }
  switch (n) {
    case 1:
      for (int32_t x = 0; x < width; ++x) dst[x] = lumaOf(src + 4 * x);
      break;
    case 3:
      for (int32_t x = 0; x < width; ++x, dst += 3, src += 4) {
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
      }
      break;
    default: memcpy(dst, src, size_t(width) * 4); break;
  }
}

}  // namespace

void* JpegDecodeState::arenaAlloc(uint64_t size, bool zero) {
  // Rounded to 16 so that every piece keeps the alignment of the block's storage.
  size = ((size < 1 ? 1 : size) + 15) & ~uint64_t(15);
  uint8_t* result = nullptr;
  for (JpegArenaBlock* b = arena; b; b = b->next) {
    if (b->capacity - b->used >= size) {
      result = reinterpret_cast<uint8_t*>(b + 1) + b->used;
      b->used += size;
      break;
    }
  }
  if (!result) {
    uint64_t capacity = (size + 2047) & ~uint64_t(2047);
    if (capacity < kArenaBlockBytes) capacity = kArenaBlockBytes;
    void* raw = capacity > std::numeric_limits<size_t>::max() - sizeof(JpegArenaBlock)
                    ? nullptr
                    : malloc(size_t(capacity) + sizeof(JpegArenaBlock));
    if (!raw) {
      raiseError(kJpegOutOfMemory);
      return nullptr;
    }
    auto* block = static_cast<JpegArenaBlock*>(raw);
    block->next = arena;
    block->used = size;
    block->capacity = capacity;
    arena = block;
    result = reinterpret_cast<uint8_t*>(block + 1);
  }
  if (zero) memset(result, 0, size_t(size));
  return result;
}

void JpegDecodeState::raiseError(int32_t code) {
  // The first error stays. The arena outlives the error until the driver's single exit, so
  // that a loop that notices the error only at its next check never touches freed memory.
  if (errorCode == 0) errorCode = code;
  readFunc = nullptr;
}

void JpegDecodeState::releaseArena() {
  while (arena) {
    JpegArenaBlock* next = arena->next;
    free(arena);
    arena = next;
  }
}

JpegBuffer decodeJpegStream(JpegReadFunc readFunc, void* userData, int32_t* width,
                            int32_t* height, int32_t* components, float* aspectRatio,
                            float* dpi, int32_t requestedComponents, int32_t* errorCode) {
  *width = *height = *components = 0;
  *aspectRatio = *dpi = std::numeric_limits<float>::quiet_NaN();
  if (errorCode) *errorCode = kJpegOk;
  if (!readFunc || !(requestedComponents == -1 || requestedComponents == 1 ||
                     requestedComponents == 3 || requestedComponents == 4))
    return {0, nullptr};

  JpegDecodeState state;
  JpegBuffer result{0, nullptr};
  uint8_t* pixels = nullptr;
  if (state.start(readFunc, userData) && state.readHeaders() && state.errorCode == 0) {
    *width = state.width;
    *height = state.height;
    *components = state.componentsInFrame;
    *aspectRatio = *dpi = -1.0f;
    const int32_t n = requestedComponents < 0 ? state.componentsInFrame : requestedComponents;

    if (state.prepareFrame()) {
      if (state.progressive) {
        state.decodeProgressiveScans();
      } else if (state.startScan() != JpegScanStart::started) {
        state.raiseError(kJpegUnexpectedMarker);
      }
    }

    const size_t rowBytes = size_t(n) * size_t(state.width);
    const size_t total = rowBytes * size_t(state.height);
    if (state.errorCode == 0) pixels = static_cast<uint8_t*>(malloc(total));
    bool ok = pixels != nullptr;
    for (int32_t y = 0; ok && y < state.height; ++y) {
      const uint8_t* row = nullptr;
      ok = state.nextScanline(&row) == 0;
      if (ok) packRow(pixels + rowBytes * size_t(y), row, state.width, n, state.componentsInFrame);
    }
    if (ok) {
      *aspectRatio = state.aspectRatio;
      *dpi = state.dpiY;
      result = {total, pixels};
      pixels = nullptr;
    }
  }
  free(pixels);
  if (errorCode) *errorCode = state.errorCode;
  state.releaseArena();
  return result;
}

}  // namespace tinct::codecs
