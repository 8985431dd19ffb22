/*
 * Builds pixel records whose samples follow from type, size and seed alone, so a test can make the
 * same input twice, and gathers rows so that records of different pitch compare byte by byte. The
 * owner carries the allocation from makeImage to the test and frees it at the end.
 */
#pragma once
// Test helpers: an image record that frees its pixels, filled with reproducible samples.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "tinct/image.h"

namespace tinct {

struct OwnedImage {
  TinctImage image;
  OwnedImage() = default;
  OwnedImage(const OwnedImage&) = delete;
  OwnedImage& operator=(const OwnedImage&) = delete;
  // Clearing the source's allocation leaves one owner, so the block is freed once.
  OwnedImage(OwnedImage&& o) noexcept : image(o.image) { o.image.allocation = nullptr; }
  ~OwnedImage() { std::free(image.allocation); }
};

// Type codes 2, 5 and 8 pass; 0, 1, 3 and 4 do not.
inline bool isFloatType(int32_t type) { return type % 3 == 2; }

// A gapless top-down record of random samples; floats lie in [0, 1].
inline OwnedImage makeImage(int32_t type, int32_t width, int32_t height, uint32_t seed = 1) {
  OwnedImage owned;
  TinctImage& img = owned.image;
  const int32_t bpp = pixelTypeBytes(type);
  const size_t bytes = size_t(width) * size_t(height) * size_t(bpp);
  // malloc(0) may return null, so an empty image still asks for one byte.
  img.allocation = std::malloc(bytes ? bytes : 1);
  img.data = static_cast<uint8_t*>(img.allocation);
  img.type = type;
  img.width = width;
  img.height = height;
  img.layers = 1;
  img.pitch = width * bpp;
  img.errorMessage = nullptr;
  std::mt19937 rng(seed);
  if (isFloatType(type)) {
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (size_t i = 0; i < bytes / 4; ++i) {
      const float v = unit(rng);
      std::memcpy(img.data + 4 * i, &v, 4);
    }
  } else {
    for (size_t i = 0; i < bytes; ++i) img.data[i] = uint8_t(rng());
  }
  return owned;
}

// The pixel bytes of every row, without padding.
inline std::vector<uint8_t> copyRows(const TinctImage& img) {
  const size_t rowBytes = size_t(img.width) * size_t(pixelTypeBytes(img.type));
  std::vector<uint8_t> out(rowBytes * size_t(img.height));
  for (int32_t y = 0; y < img.height; ++y) {
    if (rowBytes) std::memcpy(out.data() + rowBytes * size_t(y), img.data + int64_t(y) * img.pitch, rowBytes);
  }
  return out;
}

}  // namespace tinct
