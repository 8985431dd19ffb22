#pragma once
// SQZ bit-plane decoding: the bit reader, the pass scheduler, the significance and
// refinement passes of one plane and the fill of bits a short stream left undecoded.
#include <cstdint>

#include "tinct/codecs/sqz_format.h"
#include "tinct/codecs/sqz_scan.h"

namespace tinct::codecs {

// Most significant bit first; a bit remains while cur is before end.
struct SqzBitReader {
  const uint8_t* start;
  const uint8_t* cur;
  const uint8_t* end;
  uint32_t bitPos;  // bits of *cur already consumed

  bool hasBit() const { return cur < end; }
  // Callers check hasBit() first.
  uint32_t readBit() {
    uint32_t bit = (uint32_t(*cur) >> (7 - bitPos)) & 1;
    if (++bitPos == 8) {
      bitPos = 0;
      ++cur;
    }
    return bit;
  }
  // n bits, first one most significant; -1 when the data ends before the n-th.
  int64_t readField(int n) {
    int64_t v = 0;
    for (int i = 0; i < n; ++i) {
      if (!hasBit()) return -1;
      v = (v << 1) | readBit();
    }
    return v;
  }
};

// While the planes are decoded, a subband's coefficients live in `values`, one 16-bit
// sign-magnitude value per position in scan order, so that the passes sweep memory
// forwards; placeCoefficients then stores them at their positions in the channel plane.
// The three lists of the coding partition the scan indices:
// - insignificant: the indices not yet significant, in scan order; a significance pass
//   reads it front to back and packs the survivors forward, so it stays dense;
// - significant, then newly significant: one array in the order the coefficients became
//   significant; `significantCount` entries are refined, the ones after them became
//   significant in the plane being decoded and join at the end of a complete plane.
struct SqzSubband {
  uint32_t* insignificant;  // owns the block that `significant` and `values` point into
  uint32_t* significant;
  uint16_t* values;
  uint64_t capacity;
  uint64_t insignificantCount;
  uint64_t significantCount;
  uint64_t newlySignificantCount;
  int16_t* origin;
  uint64_t width, height, stride;
  int32_t planeCount;
  int32_t currentPlane;
  int32_t startPass;
};

struct SqzDecoder {
  SqzSubband bands[kSqzMaxChannels][kSqzMaxLevels][4];  // [channel][level from the coarsest][band]
  int16_t* planes[kSqzMaxChannels];
  int16_t* coefficients;
  SqzBitReader reader;
  SqzHeader header;
};

// Lays out the coefficient block and every subband record for decoder.header; 0, or -1
// when the block can't be allocated. releaseDecoder frees what setup and the passes took.
int setupSubbands(SqzDecoder& decoder);
void releaseDecoder(SqzDecoder& decoder);

// Runs every pass: 0 when done or when the data ends, -1 when a subband's lists can't be allocated.
int decodePasses(SqzDecoder& decoder);

// Allocates the subband's lists and values, lists every position in scan order as
// insignificant and reads the plane count. 0, or -1 when out of memory.
int beginSubband(SqzSubband& band, SqzBitReader& reader);

// One bit plane of one subband; false when the data ended during it or right after it.
bool decodeBitPlane(SqzSubband& band, SqzBitReader& reader);

// Sets the undecoded low magnitude bits of significant coefficients to just below the
// middle of their interval.
void fillUndecodedBits(SqzDecoder& decoder);

// Stores every started subband's values at their scan positions in the channel planes
// (still sign-magnitude); subbands that never started stay 0.
void placeCoefficients(SqzDecoder& decoder);

}  // namespace tinct::codecs
