/*
 * Checks the storage and layout side of the image record. allocatePixelStorage turns a type, a
 * size and packed layout constraints into a block, a pitch and the address of the first pixel;
 * satisfiedConstraints works the other way and derives from a record which constraints hold.
 * convertTo joins the two, keeping a block that already fits and replacing one that does not.
 * Blocks come from malloc, and the tests that allocate directly free the block itself, since the
 * first pixel may lie inside it.
 */
#include "tinct/image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "tinct_test_util.h"

namespace tinct {
namespace {

using namespace LayoutConstraints;

uintptr_t address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

TEST(PixelStorage, CountAndSizeLimits) {
  struct Case {
    int32_t layers, width, height;
    bool ok;
  };
  // Sides may reach 16777216 = 2^24. In the last case a layer takes 16384 * 4 * 32768 = 2^31
  // bytes, one more than a signed 32-bit offset can hold.
  const Case cases[] = {
      {kMaxLayers, 0, 0, true},          {kMaxLayers + 1, 0, 0, false},
      {1, 16777216, 1, true},            {1, 16777217, 1, false},
      {1, 1, 16777217, false},           {-1, 1, 1, false},
      {1, -1, 1, false},                 {1, 1, -1, false},
      // Beyond 32 GiB, and a product of limits that would pass 64 bits unchecked.
      {1, 16777216, 16777216, false},    {kMaxLayers, 16777216, 16777216, false},
      // Two layers whose offset exceeds 2^31 - 1.
      {2, 16384, 32768, false},
  };
  for (const Case& c : cases) {
    PixelStorage s;
    EXPECT_EQ(allocatePixelStorage(PixelType::rgba8, c.layers, c.width, c.height, 0, 0, &s), c.ok)
        << c.layers << " " << c.width << " " << c.height;
    // Runs after refusals as well, so a refused call must leave the block null.
    std::free(s.block);
  }
}

TEST(PixelStorage, GroupsOfFourAlignedTo16) {
  PixelStorage s;
  // Both fields hold powers of two: 2 asks for groups of 4 pixels and 4 for 16-byte alignment.
  const uint32_t constraints = 2 | 4u << scanlineAlignmentShift;
  ASSERT_TRUE(allocatePixelStorage(PixelType::rgba8, 1, 10, 3, constraints, 0, &s));
  // 10 pixels round up to 12, and 12 * 4 = 48 bytes is already a multiple of 16.
  EXPECT_EQ(s.pitch, 48);
  EXPECT_EQ(address(s.data) % 16, 0u);
  TinctImage image;
  image.type = PixelType::rgba8;
  // The requested layout is stored with the image because groups of four cannot be told from width
  // 10 alone.
  image.layout = uint16_t(constraints);
  image.data = s.data;
  image.width = 10;
  image.height = 3;
  image.layers = 1;
  image.pitch = s.pitch;
  const uint16_t have = image.satisfiedConstraints();
  EXPECT_EQ(have & multiplicityMask, 2u);
  // The row has (48 - 40) / 4 = 2 spare pixels.
  EXPECT_EQ((have & trailingPixelsMask) >> trailingPixelsShift, 1u);
  EXPECT_GE((have & scanlineAlignmentMask) >> scanlineAlignmentShift, 4u);
  EXPECT_TRUE(constraintsSatisfy(have, constraints | topDown | gapless));
  EXPECT_FALSE(constraintsSatisfy(have, bottomUp));
  // Without the stored layout only the excess (2 pixels) and width 10 count: groups of 2.
  image.layout = 0;
  EXPECT_EQ(image.satisfiedConstraints() & multiplicityMask, 1u);
  std::free(s.block);
}

TEST(PixelStorage, BorderPixelsAreAddressable) {
  for (int32_t type : {PixelType::l8, PixelType::rgb8, PixelType::rgbaf32}) {
    PixelStorage s;
    const uint32_t constraints = 1u << borderWidthShift | 4u << scanlineAlignmentShift;
    const int32_t width = 5, height = 4, bpp = pixelTypeBytes(type);
    const size_t leading = 40;
    ASSERT_TRUE(allocatePixelStorage(type, 1, width, height, constraints, leading, &s));
    // The alignment applies to pixel (0, 0), not to the border pixel in front of it.
    EXPECT_EQ(address(s.data) % 16, 0u);
    auto* block = static_cast<uint8_t*>(s.block);
    // The border pixel at (-1, -1) is the lowest address in use, and it must still lie behind the
    // 40 bytes reserved at the front of the block.
    EXPECT_GE(s.data - s.pitch - bpp, block + leading);
    EXPECT_GE(s.pitch, (width + 2) * bpp);
    // Under ASan this writes every pixel of the bordered area: out-of-block would trap.
    for (int32_t y = -1; y <= height; ++y) {
      // Each pass starts at x = -1 and covers 5 + 2 = 7 pixels; with the border rows there are 6
      // passes.
      std::memset(s.data + int64_t(y) * s.pitch - bpp, 0x5A, size_t(width + 2) * size_t(bpp));
    }
    std::memset(block, 0, leading);
    std::free(s.block);
  }
}

TEST(PixelStorage, BottomUpStorage) {
  PixelStorage one, many, both;
  ASSERT_TRUE(allocatePixelStorage(PixelType::l8, 1, 8, 1, bottomUp, 0, &one));
  EXPECT_EQ(one.pitch, -8);
  EXPECT_EQ(one.data, static_cast<uint8_t*>(one.block));
  ASSERT_TRUE(allocatePixelStorage(PixelType::l8, 1, 8, 5, bottomUp, 0, &many));
  // The first row is stored last: row y lies at data - 8 * y, so row 4 ends up at the start of the
  // block.
  EXPECT_EQ(many.data, static_cast<uint8_t*>(many.block) + 4 * 8);
  ASSERT_TRUE(allocatePixelStorage(PixelType::l8, 1, 8, 5, bottomUp | topDown, 0, &both));
  // When both directions are allowed, bottom-up is chosen.
  EXPECT_EQ(both.pitch, -8);
  for (PixelStorage* s : {&one, &many, &both}) std::free(s->block);
}

TEST(PixelStorage, LayersFollowEachOther) {
  PixelStorage s;
  ASSERT_TRUE(allocatePixelStorage(PixelType::rgb16, 3, 7, 5, 0, 0, &s));
  // A pixel takes 6 bytes, so a row is 7 * 6 = 42 and a layer 210. Filling three layers touches
  // 630 bytes, which a memory checker would report if the block were shorter.
  EXPECT_EQ(s.pitch, 42);
  EXPECT_EQ(s.layerOffset, 42 * 5);
  std::memset(s.data, 1, size_t(s.layerOffset) * 3);
  std::free(s.block);
}

TEST(SatisfiedConstraints, PitchSignAndGaps) {
  // The alignment of the buffer is fixed because the last check below depends on the address.
  uint8_t pixels[64] alignas(16);
  TinctImage image;
  image.type = PixelType::l8;
  image.data = pixels;
  image.layers = 1;
  // Width 0: pitch 0 counts as both directions and as gapless.
  const uint16_t empty = image.satisfiedConstraints();
  EXPECT_TRUE(empty & bottomUp);
  EXPECT_TRUE(empty & topDown);
  EXPECT_TRUE(empty & gapless);
  // One top-down layer is gapless whatever lies between its rows.
  image.width = 3;
  image.height = 2;
  image.pitch = 20;
  EXPECT_TRUE(image.satisfiedConstraints() & gapless);
  EXPECT_EQ((image.satisfiedConstraints() & trailingPixelsMask) >> trailingPixelsShift, 3u);
  image.layers = 2;
  // Two rows of 20 bytes end at 40, so an offset of 41 leaves a gap of one byte between the
  // layers.
  image.layerOffset = 41;
  EXPECT_FALSE(image.satisfiedConstraints() & gapless);
  image.layerOffset = 40;
  EXPECT_TRUE(image.satisfiedConstraints() & gapless);
  image.pitch = -20;
  // With a negative pitch the record must point at the last stored row, here the second one.
  image.data = pixels + 20;
  const uint16_t down = image.satisfiedConstraints();
  EXPECT_TRUE(down & bottomUp);
  EXPECT_FALSE(down & topDown);
  EXPECT_FALSE(down & gapless);
  // Alignment is the smaller of address and pitch: 20 has two trailing zero bits.
  EXPECT_EQ((down & scanlineAlignmentMask) >> scanlineAlignmentShift, 2u);
}

TEST(ImageRecord, FreshAndEmptiedTexts) {
  TinctImage image;
  EXPECT_EQ(image.type, PixelType::none);
  EXPECT_STREQ(image.errorMessage, "Uninitialized image");
  EXPECT_EQ(image.pixelAspectRatio, -1.0f);
  EXPECT_EQ(image.dpi, -1.0f);
  // The block must come from malloc, because clear releases it.
  image.allocation = std::malloc(16);
  image.data = static_cast<uint8_t*>(image.allocation);
  image.type = PixelType::l8;
  image.clear();
  EXPECT_EQ(image.allocation, nullptr);
  EXPECT_EQ(image.data, nullptr);
  EXPECT_EQ(image.type, PixelType::none);
  // An emptied record has a different text from one that was never filled.
  EXPECT_STREQ(image.errorMessage, "Image has no type");
}

TEST(ConvertTo, KeepsFittingStorageAndRecordsTypeWithoutPixels) {
  TinctImage image;
  // Without pixels there is nothing to convert, so only type and layout are recorded. The layout
  // field has 16 bits, and the upper half of the argument is dropped.
  EXPECT_TRUE(image.convertTo(PixelType::rgba16, topDown | 0xFFFF0000u));
  EXPECT_EQ(image.type, PixelType::rgba16);
  EXPECT_EQ(image.layout, topDown);

  OwnedImage owned = makeImage(PixelType::rgba8, 6, 3);
  TinctImage& img = owned.image;
  void* before = img.allocation;
  // Type and layout already fit, so the same block must remain and only the recorded layout
  // changes.
  ASSERT_TRUE(img.convertTo(PixelType::rgba8, topDown | gapless));
  EXPECT_EQ(img.allocation, before);
  EXPECT_EQ(img.layout, topDown | gapless);
  // Asking for bottom-up moves the pixels, same type, same content.
  std::vector<uint8_t> rows = copyRows(img);
  ASSERT_TRUE(img.convertTo(PixelType::rgba8, bottomUp));
  EXPECT_NE(img.allocation, before);
  EXPECT_LT(img.pitch, 0);
  EXPECT_EQ(copyRows(img), rows);
  EXPECT_EQ(img.errorMessage, nullptr);
}

TEST(ConvertTo, FailuresKeepTheStorage) {
  OwnedImage owned = makeImage(PixelType::l8, 4, 4);
  TinctImage& img = owned.image;
  void* block = img.allocation;
  // A failed conversion leaves the record without a type but still owning its block, so the owner
  // can free it.
  EXPECT_FALSE(img.convertTo(PixelType::none, 0));
  EXPECT_STREQ(img.errorMessage, "Unsupported image pixel type conversion");
  EXPECT_EQ(img.allocation, block);
  // A record with no type left cannot be converted again, and says so.
  EXPECT_FALSE(img.convertTo(PixelType::rgba8, 0));
  EXPECT_STREQ(img.errorMessage, "Unsupported image pixel type conversion");

  // Storage beyond 32 GiB cannot be had: reported, the old block stays.
  OwnedImage huge = makeImage(PixelType::l8, 4, 4);
  // Only the record claims this size; the block still holds 4x4 pixels. The request is for 2^24 *
  // 2^24 * 16 = 2^52 bytes and must be refused before any pixel is read.
  huge.image.width = 16777216;
  huge.image.height = 16777216;
  void* hugeBlock = huge.image.allocation;
  EXPECT_FALSE(huge.image.convertTo(PixelType::rgbaf32, 0));
  EXPECT_STREQ(huge.image.errorMessage, "Out of memory");
  EXPECT_EQ(huge.image.type, PixelType::none);
  EXPECT_EQ(huge.image.allocation, hugeBlock);

  // No layer to convert.
  OwnedImage noLayer = makeImage(PixelType::l8, 4, 4);
  noLayer.image.layers = 0;
  noLayer.image.pitch = -4;  // does not fit topDown, so the storage would be replaced
  EXPECT_FALSE(noLayer.image.convertTo(PixelType::rgb8, topDown));
  EXPECT_STREQ(noLayer.image.errorMessage, "Unsupported image pixel type conversion");
}

TEST(ConvertTo, EmptyImageTakesTheTypeInPlace) {
  OwnedImage owned = makeImage(PixelType::l8, 0, 4);
  void* block = owned.image.allocation;
  // The target pixel is 16 times as large, but with width 0 no pixel is stored, so the old block
  // is enough.
  ASSERT_TRUE(owned.image.convertTo(PixelType::rgbaf32, topDown));
  EXPECT_EQ(owned.image.type, PixelType::rgbaf32);
  EXPECT_EQ(owned.image.allocation, block);
}

TEST(PixelTypeFacts, BytesAndChannels) {
  // Types come in groups of three with the same channels and 1, 2 or 4 bytes per channel, so bytes
  // = channels << (t % 3): for t = 11, 3 << 2 = 12. A new type needs an entry in both tables.
  const int32_t bytes[] = {1, 2, 4, 2, 4, 8, 2, 4, 8, 3, 6, 12, 4, 8, 16, 4, 8, 16};
  const int32_t channels[] = {1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 4, 4, 4};
  for (int32_t t = 0; t < PixelType::count; ++t) {
    EXPECT_EQ(pixelTypeBytes(t), bytes[t]);
    EXPECT_EQ(pixelTypeChannels(t), channels[t]);
  }
}

TEST(PixelTypeFactsDeathTest, NoTypeIsFatal) {
  EXPECT_DEATH(pixelTypeBytes(PixelType::none), "");
  // The tables above have entries 0 to 17, so 18 is the first number past them.
  EXPECT_DEATH(pixelTypeChannels(18), "");
}

}  // namespace
}  // namespace tinct
