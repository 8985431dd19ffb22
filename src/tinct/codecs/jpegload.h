#pragma once
// JPEG decoder: baseline, extended sequential and progressive Huffman JPEG, grey or
// YCbCr, into one packed 8-bit buffer. Input arrives through a pull callback.
#include <cstddef>
#include <cstdint>

#include "tinct/image.h"

namespace tinct::codecs {

// Stores up to maxBytes at buffer; returns the count stored or -1 for a read failure.
// Sets *endOfStream (when not null) once the stream is exhausted.
using JpegReadFunc = int32_t (*)(uint8_t* buffer, int32_t maxBytes, uint8_t* endOfStream,
                                 void* userData);

// The decoder's sticky error codes; the first one raised ends the decode.
enum JpegError : int32_t {
  kJpegOk = 0,
  kJpegOutOfMemory = -224,
  kJpegReadFailed = -225,
  kJpegBadRefinement = -226,
  kJpegBadProgressiveScan = -227,
  kJpegRowTooWide = -228,
  kJpegBadRestart = -229,
  kJpegCorruptData = -230,
  kJpegBadSampling = -231,
  kJpegBadComponentCount = -232,
  kJpegOverBudget = -233,
  kJpegMissingHuffmanTable = -234,
  kJpegMissingQuantTable = -235,
  kJpegBadQuantLength = -237,
  kJpegUnsupportedFrame = -238,
  kJpegNoStartOfImage = -239,
  kJpegUnexpectedMarker = -240,
  kJpegArithmeticCoding = -241,
  kJpegUnknownComponent = -243,
  kJpegBadScanHeader = -244,
  kJpegBadRestartLength = -245,
  kJpegBadSegmentLength = -246,
  kJpegBadFrameLength = -247,
  kJpegTooManyComponents = -248,
  kJpegBadWidth = -249,
  kJpegBadHeight = -250,
  kJpegBadPrecision = -251,
  kJpegBadQuantSlot = -252,
  kJpegBadQuantSegment = -253,
  kJpegBadHuffmanLength = -254,
  kJpegBadHuffmanSlot = -255,
  kJpegBadHuffmanCounts = -256,
};

// Owned by the caller, freed with free(); empty (0, null) on failure.
struct JpegBuffer {
  size_t length;
  uint8_t* data;
};

// What a decode tells beyond its result.
struct JpegDecodeDetails {
  int32_t errorCode = kJpegOk;  // the first error raised
  bool truncated = false;       // the stream ended early: the rest decoded from fill bytes
};

// requestedComponents: -1 (the frame's own count), 1, 3 or 4. The buffer holds height rows
// of width x n bytes, top row first. components receives the frame's count (1 or 3).
// aspectRatio and dpi receive NaN when the file gives no density. A frame whose pixels,
// output and working memory (coefficient stores included) exceed the budget is refused
// with kJpegOverBudget before any of it is allocated.
JpegBuffer decodeJpegStream(JpegReadFunc readFunc, void* userData, int32_t* width,
                            int32_t* height, int32_t* components, float* aspectRatio,
                            float* dpi, int32_t requestedComponents,
                            const DecodeBudget& budget = DecodeBudget(),
                            JpegDecodeDetails* details = nullptr);

// A short English reason for an error code, for tools and logs.
const char* jpegErrorReason(int32_t code);

}  // namespace tinct::codecs
