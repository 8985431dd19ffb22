#pragma once
// Deterministic test pictures for the SQZ tests: gradients, edges and noise of +-noise
// steps, so that every subband carries coefficients of several magnitudes.
#include <cstdint>
#include <vector>

namespace tinct::codecs::testing {

inline std::vector<uint8_t> makePicture(uint64_t width, uint64_t height, int channels, uint32_t seed = 1,
                                        int noise = 4) {
  std::vector<uint8_t> out(width * height * uint64_t(channels));
  for (uint64_t y = 0; y < height; ++y)
    for (uint64_t x = 0; x < width; ++x)
      for (int c = 0; c < channels; ++c) {
        seed = seed * 1103515245u + 12345u;
        int64_t v = int64_t((x * (3 + c) + y * (5 - c)) % 256);
        if (((x / 7) + (y / 5) + uint64_t(c)) % 3 == 0) v = 255 - v;  // edges
        v += int64_t((seed >> 16) % uint32_t(2 * noise + 1)) - noise;
        out[(y * width + x) * uint64_t(channels) + uint64_t(c)] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
      }
  return out;
}

}  // namespace tinct::codecs::testing
