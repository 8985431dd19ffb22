#pragma once
// Pixel containers: the owning heap image, the non-owning view every draw routine
// works on, and the loaders that turn embedded image data into images.
#include <cstddef>
#include <cstdint>

#include "vexel/graphics/rect.h"

namespace vexel::graphics {

// Pixel types, channels in memory order. A packed 32-bit RGBA8 word has R in the low byte.
struct RGBA8 {
  uint8_t r, g, b, a;
  friend constexpr bool operator==(const RGBA8&, const RGBA8&) = default;
};
struct RGBA16 {
  uint16_t r, g, b, a;
  friend constexpr bool operator==(const RGBA16&, const RGBA16&) = default;
};
struct RGBf {
  float r, g, b;
};
struct RGBAf {
  float r, g, b, a;
};
using L8 = uint8_t;
using L16 = uint16_t;
using Lf = float;
static_assert(sizeof(RGBA8) == 4 && sizeof(RGBA16) == 8 && sizeof(RGBf) == 12 && sizeof(RGBAf) == 16);

// A view that owns nothing. Pixel (x, y) lies at pixels + y * pitch + x * sizeof(P).
template <typename P>
struct ImageRef {
  int32_t width = 0;
  int32_t height = 0;
  int64_t pitch = 0;
  P* pixels = nullptr;

  P* row(int32_t y) const {
    return reinterpret_cast<P*>(reinterpret_cast<uint8_t*>(pixels) + int64_t(y) * pitch);
  }
  P& at(int32_t x, int32_t y) const { return row(y)[x]; }
  // The part of the view inside r (clipped to the view), with r's top-left as origin.
  ImageRef crop(const IntRect& r) const {
    IntRect c = r.intersected({0, 0, width, height});
    if (c.empty()) return {0, 0, pitch, pixels};
    return {c.width(), c.height(), pitch, row(c.y0) + c.x0};
  }
};

// Heap image that owns its pixels. Rows are: border samples, the width pixels, then the
// trailing samples (which double as the right border); border rows lie above and below.
template <typename P>
class OwnedImage {
 public:
  int32_t width = 0;
  int32_t height = 0;
  P* pixels = nullptr;  // pixel (0, 0), inside the border
  int32_t pitch = 0;    // bytes per row, border and trailing samples included
  void* allocation = nullptr;
  int32_t border = 0;
  int32_t trailingSamples = 0;

  OwnedImage() = default;
  OwnedImage(const OwnedImage&) = delete;
  OwnedImage& operator=(const OwnedImage&) = delete;
  ~OwnedImage() { destroy(); }

  // Reallocates for the new size with every byte zero (the old contents are not kept).
  // rowAlignment 16 rounds the pitch up and aligns pixel (0, 0) to 16 bytes.
  // Negative sizes count as 0; sizes whose bytes overflow are fatal.
  void setSize(int32_t width, int32_t height, int32_t border = 0, int32_t trailingSamples = 0,
               int32_t rowAlignment = 1);
  void destroy();

  ImageRef<P> view() const { return {width, height, pitch, pixels}; }
  P* row(int32_t y) const { return view().row(y); }
  P& at(int32_t x, int32_t y) const { return view().at(x, y); }

  // After the pixels of `area` changed, copies its edge pixels into the border and the
  // trailing samples that lie next to it (the depth map samples one pixel beyond its edges).
  void replicateBorder(const IntRect& area) requires(sizeof(P) == 2);
};

extern template class OwnedImage<RGBA8>;
extern template class OwnedImage<RGBA16>;
extern template class OwnedImage<RGBf>;
extern template class OwnedImage<RGBAf>;
extern template class OwnedImage<L8>;
extern template class OwnedImage<L16>;
extern template class OwnedImage<Lf>;

// Byte range of encoded image data built into the library.
struct ImageData {
  size_t length = 0;
  const void* bytes = nullptr;
};

// Loaders of images built into the library: a failed decode is a build defect and a
// fatal trap. Each returns a new object the caller owns (destroyObject).
OwnedImage<RGBA8>* loadImageSeparateAlpha(ImageData colour, ImageData alpha);
OwnedImage<RGBA8>* loadImageFillAlpha(ImageData colour, uint8_t alpha);
// RGB images become grey as floor((r + g + b) * 257 / 3); others convert to 16-bit grey.
OwnedImage<L16>* loadDepthImage(ImageData data);

}  // namespace vexel::graphics
