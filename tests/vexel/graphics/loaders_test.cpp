/*
 * Runs the image loaders on small pictures embedded as byte arrays and checks size, layout and
 * every pixel against values computed here. The loaders return an object the caller owns, so each
 * test ends by passing it to destroyObject. Input that cannot be loaded ends the process, which
 * the death tests confirm.
 */
#include <gtest/gtest.h>

#include "image_fixtures.h"
#include "tinct/image.h"
#include "vexel/core/object.h"
#include "vexel/graphics/image.h"

namespace vexel::graphics {
namespace {

template <size_t N>
ImageData bytesOf(const uint8_t (&bytes)[N]) {
  // The size is taken from the array type, so this works only on real arrays, not on pointers. The
  // bytes are referred to, not copied.
  return {N, bytes};
}

// The colour fixture's pixels, as the script that wrote it made them.
RGBA8 colourAt(int32_t x, int32_t y) {
  // All values fit in a byte: (3, 2), the largest, gives 121, 122 and 45.
  return {uint8_t(40 * x + 1), uint8_t(60 * y + 2), uint8_t(7 * x * y + 3), 255};
}

TEST(ImageLoaders, SeparateAlphaTakesTheGreyImageAsAlpha) {
  OwnedImage<RGBA8>* image = loadImageSeparateAlpha(bytesOf(k_colour_qoix), bytesOf(k_alpha_png));
  ASSERT_EQ(image->width, 4);
  ASSERT_EQ(image->height, 3);
  EXPECT_EQ(image->pitch, 16);
  EXPECT_EQ(image->border, 0);
  EXPECT_EQ(image->trailingSamples, 0);
  for (int32_t y = 0; y < 3; ++y) {
    for (int32_t x = 0; x < 4; ++x) {
      RGBA8 expected = colourAt(x, y);
      // The alpha fixture's formula; its largest value is 20 * 3 + 80 * 2 = 220.
      expected.a = uint8_t(20 * x + 80 * y);
      EXPECT_EQ(image->at(x, y), expected) << x << "," << y;
    }
  }
  destroyObject(image);
}

TEST(ImageLoaders, FillAlphaSetsEveryAlphaByte) {
  OwnedImage<RGBA8>* image = loadImageFillAlpha(bytesOf(k_colour_rgb_png), 77);
  ASSERT_EQ(image->width, 4);
  ASSERT_EQ(image->height, 3);
  for (int32_t y = 0; y < 3; ++y) {
    for (int32_t x = 0; x < 4; ++x) {
      RGBA8 expected = colourAt(x, y);
      expected.a = 77;
      EXPECT_EQ(image->at(x, y), expected);
    }
  }
  // The taken-over block is an ordinary one: resizing reallocates it.
  image->setSize(8, 8);
  image->at(7, 7) = {1, 2, 3, 4};
  destroyObject(image);
}

TEST(ImageLoaders, DepthFromRgbAveragesTheChannelsOnSixteenBits) {
  OwnedImage<L16>* depth = loadDepthImage(bytesOf(k_depth_rgb_png));
  ASSERT_EQ(depth->width, 4);
  ASSERT_EQ(depth->height, 1);
  EXPECT_EQ(depth->pitch, 8);
  EXPECT_EQ(depth->at(0, 0), 65535);
  // An average taken on eight bits and widened afterwards would be a multiple of 257. 85 is not,
  // so the channels must be widened first.
  EXPECT_EQ(depth->at(1, 0), 85);
  EXPECT_EQ(depth->at(2, 0), 0);
  // 60 * 257 / 3 = 5140.
  EXPECT_EQ(depth->at(3, 0), (10 + 20 + 30) * 257 / 3);
  destroyObject(depth);
}

TEST(ImageLoaders, DepthOfAnotherTypeIsConvertedToSixteenBitGrey) {
  OwnedImage<L16>* depth = loadDepthImage(bytesOf(k_depth10_qoix));
  ASSERT_EQ(depth->width, 4);
  ASSERT_EQ(depth->height, 1);
  tinct::TinctImage reference;
  ASSERT_TRUE(reference.loadFromMemory(sizeof(k_depth10_qoix), k_depth10_qoix, tinct::LoadFlags::noAlpha));
  // Gapless rows let the reference be indexed as a plain array of 16-bit samples.
  ASSERT_TRUE(reference.convertTo(tinct::PixelType::l16, tinct::LayoutConstraints::gapless));
  for (int32_t x = 0; x < 4; ++x)
    EXPECT_EQ(depth->at(x, 0), reinterpret_cast<const uint16_t*>(reference.data)[x]);
  EXPECT_EQ(depth->at(0, 0), 0);
  EXPECT_EQ(depth->at(3, 0), 65535);
  reference.clear();
  destroyObject(depth);
}

TEST(ImageLoadersDeath, ABuiltInImageThatDoesNotLoadIsFatal) {
  const uint8_t garbage[] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_DEATH(loadImageFillAlpha(bytesOf(garbage), 0), "");
  EXPECT_DEATH(loadDepthImage(bytesOf(garbage)), "");
  // The colour picture loads in the first test, so these two calls fail because of the alpha
  // picture alone.
  EXPECT_DEATH(loadImageSeparateAlpha(bytesOf(k_colour_qoix), bytesOf(garbage)), "");
  EXPECT_DEATH(loadImageSeparateAlpha(bytesOf(k_colour_qoix), bytesOf(k_alpha_small_png)), "");
}

}  // namespace
}  // namespace vexel::graphics
