/*
 * Pins down the memory layout of OwnedImage, the zeroing done by setSize, the copying of edge
 * samples into the border, and cropping of views. Most tests size an image and then check
 * addresses or samples, including those at negative coordinates and beyond the width.
 * BorderFixture gives the border tests an image in which each sample's value tells its position.
 */
#include "vexel/graphics/image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace vexel::graphics {
namespace {

TEST(OwnedImage, LayoutPlacesPixelsInsideBorderAndTrailingSamples) {
  OwnedImage<L16> depth;
  EXPECT_EQ(depth.pixels, nullptr);
  depth.setSize(5, 3, 1, 2);
  // A row holds 1 border sample, 5 pixels and 2 trailing samples, 8 in all, or 16 bytes. The
  // trailing samples include the border on the right.
  EXPECT_EQ(depth.pitch, (5 + 3) * 2);
  const auto* base = static_cast<uint8_t*>(depth.allocation);
  // Pixel (0, 0) lies one border row down and one two-byte sample in, at byte 16 + 2 = 18.
  EXPECT_EQ(reinterpret_cast<uint8_t*>(depth.pixels), base + depth.pitch + 2);
  // The last addressable sample is the final trailing sample of the lower border row.
  EXPECT_EQ(reinterpret_cast<uint8_t*>(&depth.row(3)[6]) + 2, base + depth.pitch * (3 + 2));

  ImageRef<L16> view = depth.view();
  EXPECT_EQ(view.width, 5);
  EXPECT_EQ(view.height, 3);
  EXPECT_EQ(view.pitch, depth.pitch);
  EXPECT_EQ(view.pixels, depth.pixels);
}

TEST(OwnedImage, RowAlignment16RoundsPitchAndAlignsPixels) {
  // With 3 trailing samples, width 1 fills 16 bytes exactly and gets no padding, while width 3
  // needs 24 and is rounded up to 32.
  for (int32_t width : {1, 3, 4, 5, 17}) {
    OwnedImage<RGBA8> image;
    image.setSize(width, 2, 0, 3, 16);
    EXPECT_EQ(image.pitch % 16, 0);
    EXPECT_GE(image.pitch, (width + 3) * 4);
    EXPECT_LT(image.pitch, (width + 3) * 4 + 16);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(image.pixels) % 16, 0u);
  }
}

TEST(OwnedImage, EmptyAndNegativeSizesHoldNoBlock) {
  OwnedImage<RGBA8> image;
  image.setSize(4, 4);
  // Shrinking to nothing must release the block held since the line above. A negative width, tried
  // next, is stored as 0.
  image.setSize(0, 4);
  EXPECT_EQ(image.allocation, nullptr);
  image.setSize(-3, 2);
  EXPECT_EQ(image.width, 0);
  EXPECT_EQ(image.allocation, nullptr);
}

// A resized image starts zeroed, border and trailing samples included, whatever it held:
// the frame pipeline composites map areas that no element has drawn into.
TEST(OwnedImage, EveryResizeStartsFromZeroBytes) {
  struct Case {
    int32_t width, height, border, trailing, alignment;
  };
  const Case cases[] = {{6, 4, 0, 0, 1}, {6, 5, 1, 2, 1}, {3, 5, 0, 3, 16}, {40, 30, 1, 2, 16}};
  OwnedImage<L16> image;
  for (const Case& c : cases) {
    if (image.allocation) {
      // Finds the end of the block from the start of the lowest border row plus one pitch. For the
      // 6 x 5 case that is 7 rows of 18 bytes, 126 in all. Filling them with a non-zero byte means
      // that zeros seen after the next setSize were written by it.
      const L16* lastRow = &image.row(image.height - 1 + image.border)[-image.border];
      const auto* end = reinterpret_cast<const uint8_t*>(lastRow) + image.pitch;
      std::memset(image.allocation, 0xA5, size_t(end - static_cast<uint8_t*>(image.allocation)));
    }
    image.setSize(c.width, c.height, c.border, c.trailing, c.alignment);
    for (int32_t y = -c.border; y < c.height + c.border; ++y)
      for (int32_t x = -c.border; x < c.width + c.trailing; ++x)
        ASSERT_EQ(image.row(y)[x], 0) << c.width << "x" << c.height << " at " << x << "," << y;
  }
}

TEST(OwnedImageDeath, SizeWhoseBytesOverflowIsFatal) {
  OwnedImage<RGBAf> image;
  // The death check runs the statement in a child process, so the image in this process is not
  // touched.
  EXPECT_DEATH(image.setSize(INT32_MAX, 1), "");
}

// A 4 x 3 depth image with border 1 and 2 trailing samples; the border starts at 0xFFFF.
struct BorderFixture {
  OwnedImage<L16> image;
  BorderFixture() {
    image.setSize(4, 3, 1, 2);
    // Inside, the value is 10 * y + x, so 23 can only come from (3, 2). No inner sample equals
    // 0xFFFF, so an untouched border sample is recognisable.
    for (int32_t y = -1; y < 4; ++y)
      for (int32_t x = -1; x < 6; ++x)
        image.at(x, y) = y >= 0 && y < 3 && x >= 0 && x < 4 ? L16(10 * y + x) : 0xFFFF;
  }
  L16 at(int32_t x, int32_t y) const { return image.at(x, y); }
};

TEST(OwnedImage, ReplicateBorderOfWholeImageFillsEveryBorderSample) {
  BorderFixture f;
  f.image.replicateBorder({0, 0, 4, 3});
  for (int32_t y = -1; y < 4; ++y) {
    for (int32_t x = -1; x < 6; ++x) {
      // Each sample outside takes the nearest one inside: (5, 3) clamps to (3, 2) and must read
      // 23.
      int32_t cx = x < 0 ? 0 : x > 3 ? 3 : x, cy = y < 0 ? 0 : y > 2 ? 2 : y;
      EXPECT_EQ(f.at(x, y), 10 * cy + cx) << x << "," << y;
    }
  }
}

TEST(OwnedImage, ReplicateBorderTouchesOnlySidesTheAreaReaches) {
  BorderFixture f;
  f.image.replicateBorder({1, 1, 3, 2});  // the middle: nothing outside the image changes
  for (int32_t x = -1; x < 6; ++x) {
    EXPECT_EQ(f.at(x, -1), 0xFFFF);
    EXPECT_EQ(f.at(x, 3), 0xFFFF);
  }
  for (int32_t y = 0; y < 3; ++y) {
    EXPECT_EQ(f.at(-1, y), 0xFFFF);
    EXPECT_EQ(f.at(4, y), 0xFFFF);
  }

  // The area reaches the top and right edges. Columns 2 and 3 are copied up, and the corner beyond
  // takes the value of (3, 0), while column 1 and row 1 lie outside the area and keep their
  // border.
  f.image.replicateBorder({2, 0, 4, 1});  // top right corner only
  EXPECT_EQ(f.at(1, -1), 0xFFFF);
  EXPECT_EQ(f.at(2, -1), 2);
  EXPECT_EQ(f.at(3, -1), 3);
  EXPECT_EQ(f.at(4, -1), 3);
  EXPECT_EQ(f.at(5, -1), 3);
  EXPECT_EQ(f.at(4, 0), 3);
  EXPECT_EQ(f.at(5, 0), 3);
  EXPECT_EQ(f.at(-1, -1), 0xFFFF);
  EXPECT_EQ(f.at(4, 1), 0xFFFF);
  EXPECT_EQ(f.at(3, 3), 0xFFFF);
}

TEST(ImageRef, CropClipsToTheViewAndMovesTheOrigin) {
  OwnedImage<RGBA8> image;
  image.setSize(8, 6);
  // The far corner (12, 9) is cut back to the image's (8, 6), leaving 2 x 2 pixels. A crop that
  // starts beyond the edge, as below, gets width 0 and not a negative one.
  ImageRef<RGBA8> crop = image.view().crop({6, 4, 12, 9});
  EXPECT_EQ(crop.width, 2);
  EXPECT_EQ(crop.height, 2);
  EXPECT_EQ(crop.pixels, &image.at(6, 4));
  EXPECT_EQ(image.view().crop({9, 0, 12, 2}).width, 0);
}

}  // namespace
}  // namespace vexel::graphics
