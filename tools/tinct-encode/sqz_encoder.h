#pragma once
// SQZ encoder for test fixtures and the editor's assets (a tool, not part of the plug-in):
// forward colour transform, forward 5/3 wavelet (the exact inverse of the decoder's) and
// bit-plane coding of every coefficient.
#include <cstdint>

#include "tinct/codecs/sqz_format.h"
#include "vexel/core/vec.h"

namespace tinct::encode {

using codecs::SqzHeader;

struct SqzEncodeOptions {
  uint32_t colourMode = codecs::kSqzYCoCgR;
  uint32_t scanOrder = 0;
  uint32_t levels = 1;
  bool chromaDelay = false;
};

enum SqzEncodeResult : int {
  kSqzEncoded = 0,
  kSqzBadOptions = -1,   // sizes, level count, colour mode or scan order the format refuses
  kSqzOutOfRange = -2,   // a coefficient needs more than 15 magnitude bits
};

// Where each subband's plane (or its plane count, when it has none) ends, in stream order:
// the bit offset from the start of the stream and the pass it belongs to.
struct SqzPlaneEnd {
  uint64_t bit;
  uint32_t pass;
};
using SqzPlaneEnds = vexel::Vec<SqzPlaneEnd>;

// pixels: one byte per pixel for the grey mode, R G B for the colour modes; rows `pitch`
// bytes apart. The stream is appended to `out`.
int encodeSQZ(const uint8_t* pixels, uint64_t width, uint64_t height, uint64_t pitch,
              const SqzEncodeOptions& options, vexel::Vec<uint8_t>& out, SqzPlaneEnds* planeEnds = nullptr);

// Codes planes that already hold wavelet coefficients (header.channels planes of
// width x height, row stride width).
int encodeSqzCoefficients(const SqzHeader& header, const int16_t* const* planes, vexel::Vec<uint8_t>& out,
                          SqzPlaneEnds* planeEnds = nullptr);

// The forward transform whose exact inverse is the decoder's inverseWavelet.
void forwardWavelet(int16_t* plane, uint64_t width, uint64_t height, uint64_t levels);

}  // namespace tinct::encode
