// Driver of the JPEG decoder and its allocation arena.
#include "tinct/codecs/jpegload.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "tinct/codecs/jpegload_state.h"

namespace tinct::codecs {

namespace {

// Smallest capacity of an arena block, its header not counted; a larger request gets a block of
// its own size.
constexpr uint64_t kArenaBlockBytes = 32512;

// Integer luma of JFIF, the same weights as the colour-to-grey conversion elsewhere.
inline uint8_t lumaOf(const uint8_t* rgba) {
  // The weights add up to 65536 and 32768 rounds to nearest, so white (255, 255, 255) gives
  // exactly 255 and the result cannot exceed a byte. Alpha is ignored.
  return uint8_t((19595u * rgba[0] + 38470u * rgba[1] + 7471u * rgba[2] + 32768u) >> 16);
}

// Converts one decoded row to n bytes per pixel. The source holds one byte per pixel for a
// one-component frame and four otherwise, so frameComponents picks the stride read and n the
// stride written. An n other than 1 or 3 is treated as 4.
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

// Hands out a piece of the first block with enough room, newest block first, or adds a block.
// Pieces are not freed singly; they live until releaseArena. On failure the error is raised and
// null returned, so callers must check before using the pointer.
void* JpegDecodeState::arenaAlloc(uint64_t size, bool zero) {
  // Rounded to 16 so that every piece keeps the alignment of the block's storage.
  size = ((size < 1 ? 1 : size) + 15) & ~uint64_t(15);
  uint8_t* result = nullptr;
  for (JpegArenaBlock* b = arena; b; b = b->next) {
    if (b->capacity - b->used >= size) {
      // The storage begins right after the header, hence b + 1.
      result = reinterpret_cast<uint8_t*>(b + 1) + b->used;
      b->used += size;
      break;
    }
  }
  if (!result) {
    // Rounds up to a multiple of 2048: a request of 40000 gets 40960, while one of 112 gets 2048
    // and is then lifted to the minimum.
    uint64_t capacity = (size + 2047) & ~uint64_t(2047);
    if (capacity < kArenaBlockBytes) capacity = kArenaBlockBytes;
    const uint64_t blockBytes = capacity + sizeof(JpegArenaBlock);
    // Comparing with the remainder avoids a sum that could wrap. It relies on arenaBytes not
    // exceeding arenaLimit, since the unsigned difference would otherwise become huge. Headers
    // count towards the limit.
    if (blockBytes > arenaLimit - arenaBytes) {
      raiseError(kJpegOverBudget);
      return nullptr;
    }
    // A fresh block asked to be zero comes zeroed from the allocator: large ones are new
    // pages, which need no second pass.
    void* raw = capacity > std::numeric_limits<size_t>::max() - sizeof(JpegArenaBlock) ? nullptr
                : zero ? calloc(1, size_t(blockBytes))
                       : malloc(size_t(blockBytes));
    if (!raw) {
      raiseError(kJpegOutOfMemory);
      return nullptr;
    }
    auto* block = static_cast<JpegArenaBlock*>(raw);
    // The new block goes to the front, so its spare room is the first tried by the next request.
    block->next = arena;
    block->used = size;
    block->capacity = capacity;
    arena = block;
    arenaBytes += blockBytes;
    return block + 1;
  }
  // Reached only for a piece of an existing block, whose bytes may hold anything if it came from
  // malloc.
  if (zero) memset(result, 0, size_t(size));
  return result;
}

void JpegDecodeState::raiseError(int32_t code) {
  // The first error stays. The arena outlives the error until the driver's single exit, so
  // that a loop that notices the error only at its next check never touches freed memory.
  if (errorCode == 0) errorCode = code;
  // Cleared on every raise, even when an earlier code is kept.
  readFunc = nullptr;
}

// Frees every block, which invalidates all pointers from arenaAlloc. The next pointer is read
// before its block goes. The list ends empty, so a second call does nothing.
void JpegDecodeState::releaseArena() {
  while (arena) {
    JpegArenaBlock* next = arena->next;
    free(arena);
    arena = next;
  }
}

JpegBuffer decodeJpegStream(JpegReadFunc readFunc, void* userData, int32_t* width,
                            int32_t* height, int32_t* components, float* aspectRatio,
                            float* dpi, int32_t requestedComponents, const DecodeBudget& budget,
                            JpegDecodeDetails* details) {
  *width = *height = *components = 0;
  *aspectRatio = *dpi = std::numeric_limits<float>::quiet_NaN();
  // Reset before the argument check: a null callback or an unsupported requestedComponents returns
  // an empty buffer with errorCode still kJpegOk, so callers must test the buffer as well as the
  // code.
  if (details) *details = JpegDecodeDetails();
  if (!readFunc || !(requestedComponents == -1 || requestedComponents == 1 ||
                     requestedComponents == 3 || requestedComponents == 4))
    return {0, nullptr};

  JpegDecodeState* decoder = new (std::nothrow) JpegDecodeState;
  if (!decoder) {
    if (details) details->errorCode = kJpegOutOfMemory;
    return {0, nullptr};
  }
  JpegDecodeState& state = *decoder;
  // The headers may use the whole working budget; the limit is lowered once the output size is
  // known.
  state.arenaLimit = budget.maxWorkingBytes;
  JpegBuffer result{0, nullptr};
  uint8_t* pixels = nullptr;
  // A failure here skips to the shared cleanup below, so nothing in this block may return early.
  if (state.start(readFunc, userData) && state.readHeaders() && state.errorCode == 0) {
    *width = state.width;
    *height = state.height;
    *components = state.componentsInFrame;
    *aspectRatio = *dpi = -1.0f;
    const int32_t n = requestedComponents < 0 ? state.componentsInFrame : requestedComponents;
    // Widened to 64 bits before multiplying. A 4000 x 3000 frame with n = 4 has 12,000,000 pixels
    // and 48,000,000 output bytes.
    const uint64_t pixelCount = uint64_t(state.width) * uint64_t(state.height);
    const uint64_t outputBytes = pixelCount * uint64_t(n);
    // The output is allocated last; the arena may take only what it leaves.
    if (!budget.admits(pixelCount, outputBytes + state.arenaBytes)) {
      state.raiseError(kJpegOverBudget);
    } else {
      // The limit covers the arena's total, including what the headers already took: with a budget
      // of 100,000,000 bytes and 48,000,000 of output, the arena may reach 52,000,000 in all.
      state.arenaLimit = budget.maxWorkingBytes - outputBytes;
    }

    if (state.errorCode == 0 && state.prepareFrame()) {
      // Progressive scans are all decoded before the first row is fetched, because later scans
      // refine coefficients from earlier ones. Otherwise just one scan is started ahead of the row
      // loop.
      if (state.progressive) {
        state.decodeProgressiveScans();
      } else if (state.startScan() != JpegScanStart::started) {
        state.raiseError(kJpegUnexpectedMarker);
      }
    }

    const size_t rowBytes = size_t(n) * size_t(state.width);
    const size_t total = rowBytes * size_t(state.height);
    // After an error pixels stays null, which makes ok false and skips the row loop.
    if (state.errorCode == 0) pixels = static_cast<uint8_t*>(malloc(total));
    bool ok = pixels != nullptr;
    // Where the output keeps the decoder's own layout, rows are converted in place.
    const bool direct = n == state.bytesPerPixel;
    for (int32_t y = 0; ok && y < state.height; ++y) {
      uint8_t* destination = pixels + rowBytes * size_t(y);
      const uint8_t* row = nullptr;
      ok = state.nextScanline(&row, direct ? destination : nullptr) == 0;
      // A row already written at its destination needs no packing, and packRow's memcpy must not
      // be given overlapping ranges.
      if (ok && row != destination) packRow(destination, row, state.width, n, state.componentsInFrame);
    }
    // If a step after the headers failed, the caller keeps the frame's size and component count,
    // with -1 for both densities, beside an empty buffer.
    if (ok) {
      *aspectRatio = state.aspectRatio;
      *dpi = state.dpiY;
      result = {total, pixels};
      // Ownership has passed to result, so the free below sees null; after a failed row it
      // releases the partial image instead.
      pixels = nullptr;
    }
  }
  free(pixels);
  // Copied out before the state is deleted.
  if (details) *details = {state.errorCode, state.truncated};
  state.releaseArena();
  delete decoder;
  return result;
}

// Returns string literals, which the caller must not free. The codes have gaps, such as -236 and
// -242, and those fall to the default text; a new JpegError value needs its own case here.
const char* jpegErrorReason(int32_t code) {
  switch (code) {
    case kJpegOk: return "no error";
    case kJpegOutOfMemory: return "the decoder's memory could not be allocated";
    case kJpegReadFailed: return "the input could not be read";
    case kJpegBadRefinement: return "a progressive refinement scan with inconsistent bit positions";
    case kJpegBadProgressiveScan: return "a progressive scan with inconsistent parameters";
    case kJpegRowTooWide: return "a row of more than 8192 blocks";
    case kJpegBadRestart: return "a restart marker missing or out of order";
    case kJpegCorruptData: return "corrupt entropy-coded data or EXIF block";
    case kJpegBadSampling: return "unsupported sampling: chroma must be 1x1, luma at most 2x2";
    case kJpegBadComponentCount: return "unsupported component count: CMYK, YCCK or two components";
    case kJpegOverBudget: return "the frame asks for more than the decode budget";
    case kJpegMissingHuffmanTable: return "a scan uses an undefined Huffman table";
    case kJpegMissingQuantTable: return "a component uses an undefined quantisation table";
    case kJpegBadQuantLength: return "a quantisation segment whose length does not match its tables";
    case kJpegUnsupportedFrame: return "no baseline, extended or progressive frame: lossless or hierarchical";
    case kJpegNoStartOfImage: return "no start-of-image marker";
    case kJpegUnexpectedMarker: return "an unexpected marker";
    case kJpegArithmeticCoding: return "arithmetic coding";
    case kJpegUnknownComponent: return "a scan names a component the frame does not have";
    case kJpegBadScanHeader: return "a malformed scan header";
    case kJpegBadRestartLength: return "a malformed restart interval segment";
    case kJpegBadSegmentLength: return "a segment length below its minimum";
    case kJpegBadFrameLength: return "a malformed frame header";
    case kJpegTooManyComponents: return "more than 4 components";
    case kJpegBadWidth: return "width 0 or above 16384";
    case kJpegBadHeight: return "height 0 or above 16384";
    case kJpegBadPrecision: return "12-bit samples: only 8-bit precision is decoded";
    case kJpegBadQuantSlot: return "a quantisation table slot above 3";
    case kJpegBadQuantSegment: return "a quantisation segment length below 2";
    case kJpegBadHuffmanLength: return "a Huffman segment whose length does not match its tables";
    case kJpegBadHuffmanSlot: return "a Huffman table slot above 7";
    case kJpegBadHuffmanCounts: return "Huffman code counts that form no prefix code";
    default: return "an unknown error";
  }
}

}  // namespace tinct::codecs
