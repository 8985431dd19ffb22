/*
 * Allocates images as one zeroed block and turns built-in encoded data into such images. setSize
 * lays out the rows, the border around them and the pointer to pixel (0, 0); replicateBorder later
 * refreshes the border from the edge pixels. The loaders decode into a TinctImage, patch its alpha
 * or convert it to 16-bit grey, and hand the decoded block over through adoptPixels; an rgb8 depth
 * image is instead averaged into a block of its own.
 */
#include "vexel/graphics/image.h"

#include <cstdlib>

#include "tinct/image.h"
#include "vexel/core/alloc.h"
#include "vexel/core/object.h"

namespace vexel::graphics {
namespace {

int32_t atLeastZero(int32_t v) { return v < 0 ? 0 : v; }

// Fills samples [from, to) of a row with one value.
template <typename P>
void fillSamples(P* row, int32_t from, int32_t to, P value) {
  for (int32_t x = from; x < to; ++x) row[x] = value;
}

// Copies the pixels of one image row, and its edge pixels, into a border row.
template <typename P>
void replicateIntoBorderRow(P* borderRow, const P* source, const IntRect& area, int32_t w, int32_t b,
                            int32_t t) {
  // An area that touches a side also refreshes the corner samples of the border row. They come
  // from the image row itself, not from other border samples, so the order in which rows are
  // filled does not matter.
  if (area.x0 == 0) fillSamples(borderRow, -b, 0, source[0]);
  for (int32_t x = area.x0; x < area.x1; ++x) borderRow[x] = source[x];
  if (area.x1 == w) fillSamples(borderRow, w, w + t, source[w - 1]);
}

// Moves a decoded record's pixels into a new image; the record keeps no pixels.
template <typename P>
OwnedImage<P>* adoptPixels(tinct::TinctImage& decoded) {
  auto* image = createObject<OwnedImage<P>>();
  image->width = decoded.width;
  image->height = decoded.height;
  // P must match the pixel type the record was decoded to, as the bytes are only reinterpreted.
  // The image later releases the block with std::free.
  image->pixels = reinterpret_cast<P*>(decoded.data);
  image->pitch = decoded.pitch;
  image->allocation = decoded.allocation;
  // Ownership has moved, so the record lets go of the block; otherwise it would have two owners.
  decoded.allocation = nullptr;
  decoded.data = nullptr;
  return image;
}

void decodeBuiltIn(tinct::TinctImage& image, ImageData data, uint32_t flags) {
  if (!image.loadFromMemory(data.length, data.bytes, flags)) fatalTrap("built-in image does not decode");
}

constexpr uint32_t kTopDownGapless = tinct::LayoutConstraints::topDown | tinct::LayoutConstraints::gapless;
constexpr uint32_t kColourFlags = tinct::LoadFlags::rgb | tinct::LoadFlags::alpha |
                                  tinct::LoadFlags::eightBit | tinct::LoadFlags::straightAlpha |
                                  kTopDownGapless;
constexpr uint32_t kAlphaFlags = tinct::LoadFlags::greyscale | tinct::LoadFlags::noAlpha |
                                 tinct::LoadFlags::eightBit | tinct::LoadFlags::straightAlpha |
                                 kTopDownGapless;
static_assert(kColourFlags == 0x21A0C00 && kAlphaFlags == 0x2150C00);

}  // namespace

template <typename P>
void OwnedImage<P>::setSize(int32_t newWidth, int32_t newHeight, int32_t newBorder, int32_t newTrailing,
                            int32_t rowAlignment) {
  if (rowAlignment != 1 && rowAlignment != 16) fatalTrap("image row alignment must be 1 or 16");
  width = atLeastZero(newWidth);
  height = atLeastZero(newHeight);
  border = atLeastZero(newBorder);
  trailingSamples = atLeastZero(newTrailing);

  const size_t samplesPerRow = checkedAdd(checkedAdd(size_t(border), size_t(width)), size_t(trailingSamples));
  size_t rowBytes = checkedMul(samplesPerRow, sizeof(P));
  // Twelve L16 samples take 24 bytes, which round up to 32.
  if (rowAlignment == 16) rowBytes = checkedAdd(rowBytes, 15) & ~size_t(15);
  if (rowBytes > size_t(INT32_MAX)) fatalOutOfMemory();
  pitch = int32_t(rowBytes);
  const size_t rows = checkedAdd(size_t(height), checkedMul(2, size_t(border)));
  size_t blockBytes = checkedMul(rows, rowBytes);
  // With no bytes to hold, the block and the pixel pointer become null, while the sizes and pitch
  // set above stay. A border still needs a block, even around zero pixels.
  if (blockBytes == 0) {
    destroy();
    return;
  }
  // The spare 15 bytes let the base move up to the next multiple of 16; allocation keeps the
  // address that has to be freed.
  if (rowAlignment == 16) blockBytes = checkedAdd(blockBytes, 15);
  // Zeroed, so that a map no element draws into reads as the same bytes on every run.
  std::free(allocation);
  allocation = callocOrDie(1, blockBytes);

  uintptr_t base = reinterpret_cast<uintptr_t>(allocation);
  if (rowAlignment == 16) base = (base + 15) & ~uintptr_t(15);
  // Skips the border rows above and then the border samples of the first image row, so small
  // negative indices reach the border.
  pixels = reinterpret_cast<P*>(base + size_t(border) * rowBytes + size_t(border) * sizeof(P));
}

template <typename P>
void OwnedImage<P>::destroy() {
  std::free(allocation);
  allocation = nullptr;
  pixels = nullptr;
}

template <typename P>
void OwnedImage<P>::replicateBorder(const IntRect& changed) requires(sizeof(P) == 2) {
  const int32_t w = width, h = height, b = border, t = trailingSamples;
  if (w < 1 || h < 1) return;
  // In an image larger than one pixel each way, with a border and trailing width of 1, a change to
  // pixel (0, 0) alone refreshes (-1, -1), (0, -1) and (-1, 0).
  const IntRect area = changed.intersected({0, 0, w, h});
  if (area.empty()) return;

  if (area.y0 == 0) {
    for (int32_t y = -b; y < 0; ++y) replicateIntoBorderRow(row(y), row(0), area, w, b, t);
  }
  for (int32_t y = area.y0; y < area.y1; ++y) {
    P* r = row(y);
    if (area.x0 == 0) fillSamples(r, -b, 0, r[0]);
    if (area.x1 == w) fillSamples(r, w, w + t, r[w - 1]);
  }
  if (area.y1 == h) {
    for (int32_t y = h; y < h + b; ++y) replicateIntoBorderRow(row(y), row(h - 1), area, w, b, t);
  }
}

template class OwnedImage<RGBA8>;
template class OwnedImage<RGBA16>;
template class OwnedImage<RGBf>;
template class OwnedImage<RGBAf>;
template class OwnedImage<L8>;
template class OwnedImage<L16>;
template class OwnedImage<Lf>;

OwnedImage<RGBA8>* loadImageSeparateAlpha(ImageData colour, ImageData alpha) {
  tinct::TinctImage grey, rgba;
  decodeBuiltIn(grey, alpha, kAlphaFlags);
  decodeBuiltIn(rgba, colour, kColourFlags);
  // Both images are indexed with the colour image's size below, so a smaller alpha image would be
  // read past its end.
  if (grey.width != rgba.width || grey.height != rgba.height)
    fatalTrap("colour and alpha images differ in size");
  for (int32_t y = 0; y < rgba.height; ++y) {
    auto* target = reinterpret_cast<RGBA8*>(rgba.data + int64_t(y) * rgba.pitch);
    const uint8_t* source = grey.data + int64_t(y) * grey.pitch;
    for (int32_t x = 0; x < rgba.width; ++x) target[x].a = source[x];
  }
  grey.clear();
  return adoptPixels<RGBA8>(rgba);
}

OwnedImage<RGBA8>* loadImageFillAlpha(ImageData colour, uint8_t alpha) {
  tinct::TinctImage rgba;
  decodeBuiltIn(rgba, colour, kColourFlags);
  for (int32_t y = 0; y < rgba.height; ++y) {
    auto* target = reinterpret_cast<RGBA8*>(rgba.data + int64_t(y) * rgba.pitch);
    for (int32_t x = 0; x < rgba.width; ++x) target[x].a = alpha;
  }
  return adoptPixels<RGBA8>(rgba);
}

OwnedImage<L16>* loadDepthImage(ImageData data) {
  tinct::TinctImage decoded;
  // Eight bits are not requested here, so deeper data need not lose precision before the
  // conversion to l16.
  decodeBuiltIn(decoded, data, tinct::LoadFlags::noAlpha);
  if (decoded.type != tinct::PixelType::rgb8) {
    if (!decoded.convertTo(tinct::PixelType::l16, kTopDownGapless))
      fatalTrap("built-in depth image does not convert");
    return adoptPixels<L16>(decoded);
  }
  auto* depth = createObject<OwnedImage<L16>>();
  depth->setSize(decoded.width, decoded.height);
  for (int32_t y = 0; y < decoded.height; ++y) {
    const uint8_t* rgb = decoded.data + int64_t(y) * decoded.pitch;
    L16* target = depth->row(y);
    for (int32_t x = 0; x < decoded.width; ++x, rgb += 3) {
      // The factor 257 is 65535 / 255, so white gives 765 * 257 / 3 = 65535, and (10, 20, 31)
      // gives 61 * 257 / 3 = 5225.
      target[x] = L16((uint32_t(rgb[0]) + rgb[1] + rgb[2]) * 257 / 3);
    }
  }
  decoded.clear();
  return depth;
}

}  // namespace vexel::graphics
