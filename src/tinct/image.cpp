/*
 * Computes pixel buffer layouts, reports which layout guarantees an image meets, and converts
 * images between pixel types. convertTo first compares the measured guarantees with the requested
 * ones and only relabels the image if nothing has to move. Otherwise it allocates a new block,
 * converts layer by layer and then frees the old one. Pixel types are numbered as group x 3 +
 * depth, which the size table, the channel lookup and applyLoadFlags all rely on.
 */
#include "tinct/image.h"

#include <cstdlib>
#include <initializer_list>

#include "tinct/scanline.h"
#include "vexel/core/alloc.h"

namespace tinct {
namespace {

constexpr int8_t kBytesPerPixel[PixelType::count] = {1, 2, 4, 2, 4, 8, 2, 4, 8,
                                                     3, 6, 12, 4, 8, 16, 4, 8, 16};

uint64_t roundUp(uint64_t x, uint64_t m) { return (x + m - 1) / m * m; }

// Zero is handled apart because __builtin_ctzll is undefined for it; 64 stands for divisible by
// every power of two.
int32_t trailingZeros(uint64_t x) { return x == 0 ? 64 : __builtin_ctzll(x); }

int32_t capAt7(int32_t x) { return x < 7 ? x : 7; }

// Width 12 gives 4 and an odd width gives 1; width 0 is a multiple of anything, so it gives 8.
int32_t largestPowerUpTo8Dividing(int64_t width) {
  if (width == 0) return 8;
  for (int32_t g = 8; g > 1; g /= 2) {
    if (width % g == 0) return g;
  }
  return 1;
}

int32_t log2Of(int32_t powerOfTwo) { return trailingZeros(uint64_t(powerOfTwo)); }

}  // namespace

int32_t pixelTypeBytes(int32_t type) {
  if (type < 0 || type >= PixelType::count) vexel::fatalTrap("tinct: invalid pixel type");
  return kBytesPerPixel[type];
}

int32_t pixelTypeChannels(int32_t type) {
  if (type < 0 || type >= PixelType::count) vexel::fatalTrap("tinct: invalid pixel type");
  // Types come in groups of three depths: l, la, lap, rgb, rgba, rgbap.
  constexpr int8_t channelsOfGroup[6] = {1, 2, 2, 3, 4, 4};
  return channelsOfGroup[type / 3];
}

// Plans one block: leading bytes for the caller, alignment slack, then the layers with their
// border rows. On success the caller owns out->block and must free that, not out->data, which
// points at the first pixel inside it.
bool allocatePixelStorage(int32_t type, int32_t layers, int32_t width, int32_t height,
                          uint32_t constraints, size_t leadingBytes, PixelStorage* out) {
  if (layers < 0 || layers > kMaxLayers || exceedsSizeLimit(width, height)) return false;
  const uint64_t bpp = uint64_t(pixelTypeBytes(type));
  const uint64_t m = uint64_t(1) << (constraints & LayoutConstraints::multiplicityMask);
  const uint64_t t = (uint64_t(1) << ((constraints & LayoutConstraints::trailingPixelsMask) >>
                                      LayoutConstraints::trailingPixelsShift)) - 1;
  const uint64_t b = (constraints & LayoutConstraints::borderWidthMask) >>
                     LayoutConstraints::borderWidthShift;
  const uint64_t align = uint64_t(1) << ((constraints & LayoutConstraints::scanlineAlignmentMask) >>
                                         LayoutConstraints::scanlineAlignmentShift);

  const uint64_t w = uint64_t(width);
  const uint64_t alignedPixels = b + roundUp(w + b, m);
  const uint64_t trailedPixels = w + b + t;
  // The wider of the two demands sets the row. With width 10, border 1, multiplicity 4 and 3
  // trailing pixels they are 13 and 14, so at 3 bytes per pixel a row takes 42 bytes, or 48 once
  // aligned to 16.
  const uint64_t pixelsPerRow = alignedPixels > trailedPixels ? alignedPixels : trailedPixels;
  const uint64_t pitch = roundUp(pixelsPerRow * bpp, align);  // below 2^29: fits 32 bits
  const uint64_t rows = uint64_t(height) + 2 * b;
  const uint64_t layerBytes = rows * pitch;  // below 2^54

  // layers x layerBytes could pass 64 bits; compare by division first.
  const uint64_t slack = uint64_t(leadingBytes) + align - 1;
  if (leadingBytes > kMaxStorageBytes) return false;
  if (layers > 0 && layerBytes > (kMaxStorageBytes - slack) / uint64_t(layers)) return false;
  const uint64_t blockBytes = uint64_t(layers) * layerBytes + slack;
  if (blockBytes > kMaxStorageBytes) return false;
  int64_t layerOffset = 0;
  if (layers >= 2) {
    // The offset between layers is stored in 32 signed bits, so this bound applies from two layers
    // on; a single layer keeps offset 0.
    if (layerBytes > 2147483647u) return false;
    layerOffset = int64_t(layerBytes);
  }

  void* block = blockBytes ? std::malloc(size_t(blockBytes)) : nullptr;
  if (!block && blockBytes) return false;

  uint8_t* data = nullptr;
  if (block) {
    // Skips the leading bytes, b border rows and b border pixels before aligning, so the alignment
    // holds for pixel (0, 0) and not for the border. The align - 1 bytes in the slack pay for the
    // shift.
    const uintptr_t start = reinterpret_cast<uintptr_t>(block) + leadingBytes + b * (pitch + bpp);
    const uintptr_t aligned = uintptr_t(roundUp(start, align));
    data = static_cast<uint8_t*>(block) + (aligned - reinterpret_cast<uintptr_t>(block));
  }
  int64_t signedPitch = int64_t(pitch);
  // Both flags together mean bottom-up.
  if (constraints & LayoutConstraints::bottomUp) {
    // Row 0 becomes the last row in memory. With height 3 and pitch 48, data moves up by 96 and
    // row 2 lands where the buffer's rows begin.
    if (data && height >= 2) data += uint64_t(height - 1) * pitch;
    signedPitch = -signedPitch;
  }
  out->data = data;
  out->block = block;
  out->pitch = int32_t(signedPitch);
  out->layerOffset = int32_t(layerOffset);
  return true;
}

// Each numeric field is compared in place, since the same mask on both sides keeps the order;
// flags must all be present in have.
bool constraintsSatisfy(uint32_t have, uint32_t want) {
  using namespace LayoutConstraints;
  auto field = [](uint32_t word, uint32_t mask) { return word & mask; };
  for (uint32_t mask : {multiplicityMask, trailingPixelsMask, scanlineAlignmentMask, borderWidthMask}) {
    if (field(want, mask) > field(have, mask)) return false;
  }
  const uint32_t flags = bottomUp | topDown | gapless;
  return (want & flags & ~have) == 0;
}

// Derives the guarantees from the address, pitch and width. The border width is taken from layout,
// as the pixels give no sign of it, and the recorded multiplicity serves as a lower bound.
uint16_t TinctImage::satisfiedConstraints() const {
  using namespace LayoutConstraints;
  const int64_t bpp = pixelTypeBytes(type);
  const int64_t absPitch = pitch < 0 ? -int64_t(pitch) : int64_t(pitch);
  int64_t excess = (absPitch - int64_t(width) * bpp) / bpp;
  if (excess < 0) excess = 0;  // a caller-made record with a short pitch guarantees nothing

  int32_t group = 1 << (layout & multiplicityMask);
  int32_t byExcess = 1;
  for (int32_t g = 8; g > 1; g /= 2) {
    // Rounding a width up to a multiple of g needs at most g - 1 spare pixels, so an excess of 6
    // guarantees groups of 4.
    if (g <= excess + 1) {
      byExcess = g;
      break;
    }
  }
  const int32_t byWidth = largestPowerUpTo8Dividing(width);
  if (byExcess > group) group = byExcess;
  if (byWidth > group) group = byWidth;

  const uint32_t trailing = excess >= 7 ? 3 : excess >= 3 ? 2 : excess >= 1 ? 1 : 0;
  // A null address counts as 64 zeros and is capped, so it does not limit the result; pitch 48 has
  // 4 zeros, meaning 16-byte alignment.
  const int32_t addressZeros = capAt7(trailingZeros(reinterpret_cast<uintptr_t>(data)));
  const int32_t pitchZeros = capAt7(trailingZeros(uint64_t(absPitch)));
  const uint32_t alignment = uint32_t(addressZeros < pitchZeros ? addressZeros : pitchZeros);

  uint32_t word = uint32_t(log2Of(group)) | trailing << trailingPixelsShift |
                  alignment << scanlineAlignmentShift | (layout & borderWidthMask);
  // A pitch of 0 satisfies both directions.
  if (pitch <= 0) word |= bottomUp;
  if (pitch >= 0) word |= topDown;
  if (pitch >= 0 && (layers < 2 || int64_t(layerOffset) == absPitch * height)) word |= gapless;
  return uint16_t(word);
}

// Returns false so that callers can return its result directly. The pixels and their allocation
// stay, and clear() still has to release them.
bool TinctImage::fail(const char* text) {
  type = PixelType::none;
  errorMessage = text;
  return false;
}

void TinctImage::clear() {
  std::free(allocation);
  allocation = nullptr;
  data = nullptr;
  type = PixelType::none;
  errorMessage = errors::noType;
}

// On success the layout records just the requested constraints, even if the buffer offers more. On
// failure the old buffer is kept but the type becomes none.
bool TinctImage::convertTo(int32_t targetType, uint32_t flags) {
  const uint32_t constraints = flags & LayoutConstraints::all;
  if (targetType < 0 || targetType >= PixelType::count) return fail(errors::unsupportedConversion);
  if (!data) {
    type = targetType;
    layout = uint16_t(constraints);
    return true;
  }
  // Pixels left behind by a failed conversion have no type to convert from.
  if (type < 0 || type >= PixelType::count) return fail(errors::unsupportedConversion);

  const bool fits = constraintsSatisfy(satisfiedConstraints(), constraints);
  // With no pixels to rewrite, any type change is a relabelling.
  if (fits && (type == targetType || width == 0 || height == 0 || layers == 0)) {
    type = targetType;
    layout = uint16_t(constraints);
    return true;
  }

  const int32_t intermediate =
      isRgba8Family(type) && isRgba8Family(targetType) ? PixelType::rgba8 : PixelType::rgbaf32;
  // Room for one row in the intermediate type, placed at the front of the new block so that no
  // second allocation is needed: 1600 bytes for 100 pixels of rgbaf32.
  const size_t scratchBytes =
      type == targetType ? 0 : size_t(pixelTypeBytes(intermediate)) * size_t(width < 0 ? 0 : width);
  PixelStorage fresh;
  if (!allocatePixelStorage(targetType, layers, width, height, constraints, scratchBytes, &fresh)) {
    return fail(errors::outOfMemory);
  }
  // Negative counts were already refused by the allocation, so zero layers arrive here and the
  // fresh block must be released.
  if (layers <= 0) {
    std::free(fresh.block);
    return fail(errors::unsupportedConversion);
  }

  uint8_t* scratch = static_cast<uint8_t*>(fresh.block);
  for (int32_t layer = 0; layer < layers; ++layer) {
    const uint8_t* src = data + int64_t(layer) * layerOffset;
    uint8_t* dst = fresh.data + int64_t(layer) * fresh.layerOffset;
    convertScanlines(type, src, pitch, targetType, dst, fresh.pitch, width, height, intermediate,
                     scratch);
  }

  // The old block can go only now, because src pointed into the old pixels during the loop.
  std::free(allocation);
  layout = uint16_t(constraints);
  data = fresh.data;
  allocation = fresh.block;
  type = targetType;
  pitch = fresh.pitch;
  layerOffset = fresh.layerOffset;
  errorMessage = nullptr;
  return true;
}

bool loadFlagsConflict(uint32_t flags) {
  using namespace LoadFlags;
  // Clearing the lowest set bit leaves something only when two or more depths were requested.
  const uint32_t depths = flags & (eightBit | sixteenBit | float32);
  return ((flags & greyscale) && (flags & rgb)) || ((flags & alpha) && (flags & noAlpha)) ||
         (depths & (depths - 1)) != 0 || ((flags & premultiplied) && (flags & straightAlpha));
}

int32_t applyLoadFlags(int32_t nativeType, uint32_t flags) {
  if (loadFlagsConflict(flags)) return PixelType::none;
  if (nativeType < 0 || nativeType >= PixelType::count) return PixelType::none;
  // A type is group x 3 + depth; groups: 0 l, 1 la, 2 lap, 3 rgb, 4 rgba, 5 rgbap.
  int32_t colour = nativeType / 3 >= 3;
  int32_t alphaKind = (nativeType / 3) % 3;  // 0 none, 1 straight, 2 premultiplied
  int32_t depth = nativeType % 3;
  using namespace LoadFlags;
  if (flags & greyscale) colour = 0;
  if (flags & rgb) colour = 1;
  // Alpha is added before the premultiplied test below, so asking for both on an opaque type
  // works; premultiplied alone leaves it opaque.
  if ((flags & alpha) && alphaKind == 0) alphaKind = 1;
  if (flags & noAlpha) alphaKind = 0;
  if (flags & eightBit) depth = 0;
  if (flags & sixteenBit) depth = 1;
  if (flags & float32) depth = 2;
  if ((flags & premultiplied) && alphaKind != 0) alphaKind = 2;
  if ((flags & straightAlpha) && alphaKind != 0) alphaKind = 1;
  // Type 9 (rgb, 8 bits) with alpha, premultiplied and sixteenBit becomes (3 + 2) x 3 + 1 = 16.
  return (colour * 3 + alphaKind) * 3 + depth;
}

}  // namespace tinct
