#pragma once
// SQZ colour transforms between channel planes and 8-bit pixels: grey, YCoCg-R, a
// fixed-point Oklab and a fixed-point rotation. The decoding direction is bit-exact
// format; the encoding direction serves the encoder.
#include <cstdint>

namespace tinct::codecs {

enum SqzColourDirection : int {
  kSqzPlanesToPixels = 0,
  kSqzPixelsToPlanes = 1,
};

// planes[0..channels-1]: width x height values with row stride width. Pixels: row y at
// pixels + y * pitch, one byte per pixel for grey, R G B for the colour modes.
void convertColour(int16_t* const* planes, uint32_t colourMode, uint64_t width, uint64_t height,
                   uint8_t* pixels, uint64_t pitch, int direction);

// sRGB transfer function tables: 512 encoding steps to bytes, bytes to 16-bit linear light.
extern const uint8_t kSqzSrgbEncode[512];
extern const uint16_t kSqzSrgbDecode[256];

}  // namespace tinct::codecs
