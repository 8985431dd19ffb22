#pragma once
// The SQZ stream layout shared by the decoder and the encoder: header record, limits,
// subband geometry, start passes and the order in which a pass visits the subbands.
#include <cstdint>

namespace tinct::codecs {

enum SqzColourMode : uint32_t {
  kSqzGrey = 0,
  kSqzYCoCgR = 1,
  kSqzOklab = 2,
  kSqzRotation = 3,
};

inline constexpr uint8_t kSqzMarker = 0xA5;
inline constexpr uint64_t kSqzHeaderBits = 48;
inline constexpr uint64_t kSqzMinSide = 8;
inline constexpr uint64_t kSqzMaxSide = 65535;
inline constexpr int kSqzMaxLevels = 8;
inline constexpr int kSqzMaxChannels = 3;
// Plane counts are 4-bit fields, so magnitudes have at most 15 bits.
inline constexpr int kSqzMaxPlanes = 15;

inline constexpr uint8_t kSqzChannelsOfMode[4] = {1, 3, 3, 3};

struct SqzHeader {
  uint32_t colourMode;
  uint32_t scanOrder;
  uint64_t width;
  uint64_t height;
  uint64_t levels;
  uint64_t channels;
  uint64_t chromaDelay;
};

// Largest level count an image allows: every level's image stays at least 8 x 8.
uint64_t sqzMaxLevels(uint64_t width, uint64_t height);

// Size of the level-n image: each side halved n times, rounding up.
inline uint64_t sqzLevelSide(uint64_t side, uint64_t n) {
  for (uint64_t i = 0; i < n; ++i) side = (side + 1) >> 1;
  return side;
}

// True when the header's sizes and counts are ones the format supports.
bool sqzHeaderSupported(const SqzHeader& header);

// Where one subband lies in its channel plane (elements of 16 bits).
struct SqzBandGeometry {
  uint64_t offset;  // of element (0, 0) from the plane's start
  uint64_t width, height, stride;
};

// Level index l counts from the coarsest (0); band 0 (LL) exists at l = 0 only.
SqzBandGeometry sqzBandGeometry(const SqzHeader& header, int l, int band);

// Pass at which a subband starts, chroma delay included.
int sqzStartPass(const SqzHeader& header, int channel, int l, int band);

// The fixed order in which every pass visits the subbands: all luma subbands coarse to
// fine, then the chroma subbands with the two chroma channels alternating.
struct SqzBandRef {
  uint8_t channel, level, band;
};
inline constexpr int kSqzMaxBands = kSqzMaxChannels * (3 * kSqzMaxLevels + 1);
int sqzPassOrder(const SqzHeader& header, SqzBandRef (&order)[kSqzMaxBands]);

}  // namespace tinct::codecs
