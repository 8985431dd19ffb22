// The resizer against an independent implementation, stb_image_resize version 1, on a
// photograph, for the kernels both have.
#include <gtest/gtest.h>
#include <stb_image_resize.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "graphics_fixtures.h"
#include "vexel/core/object.h"
#include "vexel/graphics/image.h"
#include "vexel/graphics/resize.h"

namespace vexel::graphics {
namespace {

// Peak signal-to-noise ratio in dB over all bytes, alpha included. Equal buffers would divide by
// zero, so they score 99. If every byte is off by one, the mean square is 1 and the result 48.1.
// The index runs over a, so b must be at least as long, and a must not be empty.
double psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  double sum = 0.0;
  for (size_t i = 0; i < a.size(); ++i) sum += double(a[i] - b[i]) * double(a[i] - b[i]);
  const double mse = sum / double(a.size());
  return mse == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

TEST(ResizeReference, MatchesStbImageResizeOnAPhotograph) {
  OwnedImage<RGBA8>* photo = loadImageFillAlpha({kPhotoPngSize, kPhotoPng}, 255);
  ASSERT_EQ(photo->width, 227);
  ASSERT_EQ(photo->height, 149);
  struct Case {
    int32_t filter;
    stbir_filter reference;
  };
  const Case filters[] = {{ResizeFilter::box, STBIR_FILTER_BOX},
                          {ResizeFilter::triangle, STBIR_FILTER_TRIANGLE},
                          {ResizeFilter::catmullRom, STBIR_FILTER_CATMULLROM},
                          {ResizeFilter::mitchell, STBIR_FILTER_MITCHELL}};
  struct Size {
    int32_t width, height;
  };
  // The first size about halves the photograph, the third quarters it and the fourth enlarges it
  // 1.5 times; the other two scale width and height by clearly different factors.
  const Size sizes[] = {{113, 74}, {150, 61}, {57, 37}, {340, 223}, {500, 160}};
  double lowest = 99.0;
  for (const Case& f : filters) {
    for (const Size& s : sizes) {
      for (bool srgb : {false, true}) {
        std::vector<uint8_t> ours(size_t(s.width * s.height * 4)), theirs(ours.size());
        ASSERT_NE(resizeImage(photo->pixels, photo->width, photo->height, photo->pitch, ours.data(), s.width, s.height,
                              s.width * 4, srgb ? ResizeLayout::rgba : ResizeLayout::fourChannel,
                              srgb ? ResizeDataType::uint8Srgb : ResizeDataType::uint8, ResizeEdge::clamp, f.filter),
                  nullptr);
        // The reference has to be set up like the call above. In the sRGB run channel 3 is named
        // as alpha, so colours are weighted by it as in the rgba layout; in the plain run no
        // channel is alpha and all four are filtered alike.
        ASSERT_TRUE(stbir_resize(photo->pixels, photo->width, photo->height, photo->pitch, theirs.data(), s.width,
                                 s.height, s.width * 4, STBIR_TYPE_UINT8, 4, srgb ? 3 : STBIR_ALPHA_CHANNEL_NONE, 0,
                                 STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, f.reference, f.reference,
                                 srgb ? STBIR_COLORSPACE_SRGB : STBIR_COLORSPACE_LINEAR, nullptr));
        const double db = psnr(ours, theirs);
        // 45 dB is a mean square error of about 2.06, or some 1.4 levels per byte.
        EXPECT_GE(db, 45.0) << "filter " << f.filter << " to " << s.width << " x " << s.height << (srgb ? " sRGB" : "");
        lowest = std::min(lowest, db);
      }
    }
  }
  std::printf("lowest PSNR against stb_image_resize: %.1f dB\n", lowest);
  destroyObject(photo);
}

}  // namespace
}  // namespace vexel::graphics

namespace vexel::graphics {
namespace {

// 64-bit FNV-1a: the xor comes before the multiplication, and the product wraps modulo 2^64, which
// is well defined for unsigned types. The result depends on the order of the bytes, so moved
// pixels change it as well as altered ones.
uint64_t fnv1a(const std::vector<uint8_t>& bytes) {
  uint64_t h = 14695981039346656037ull;
  for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
  return h;
}

// The same bytes from every build: the native and the Windows build check one digest.
TEST(ResizeReference, ResultsDoNotDependOnTheBuild) {
  OwnedImage<RGBA8>* photo = loadImageFillAlpha({kPhotoPngSize, kPhotoPng}, 255);
  struct Case {
    int32_t layout, type, filter, width, height;
    uint64_t digest;
  };
  // A digest pins each output byte, so a change of one level in one sample fails the test, and a
  // deliberate change to the resizer's arithmetic needs new digests. The cases shrink, enlarge,
  // and shrink a single channel by unequal ratios.
  const Case cases[] = {
      {ResizeLayout::fourChannel, ResizeDataType::uint8, ResizeFilter::mks2013Blend, 113, 74, 0xff1c26f6e8c90ffaull},
      {ResizeLayout::rgba, ResizeDataType::uint8Srgb, ResizeFilter::lanczos3, 301, 190, 0xf87f5968c1c2ce9aull},
      {ResizeLayout::oneChannel, ResizeDataType::uint8, ResizeFilter::mks2021, 400, 97, 0xabf485b8b8223defull},
  };
  // The one-channel case reads the photograph's bytes as a grey image four times as wide.
  for (const Case& c : cases) {
    const int32_t channels = c.layout == ResizeLayout::oneChannel ? 1 : 4;
    // The pitch stays right for the wider view: 227 pixels of four bytes and 908 samples of one
    // byte fill the same 908 bytes.
    const int32_t inWidth = c.layout == ResizeLayout::oneChannel ? photo->width * 4 : photo->width;
    std::vector<uint8_t> out(size_t(c.width * c.height * channels));
    ASSERT_NE(resizeImage(photo->pixels, inWidth, photo->height, photo->pitch, out.data(), c.width, c.height,
                          c.width * channels, c.layout, c.type, ResizeEdge::clamp, c.filter),
              nullptr);
    EXPECT_EQ(fnv1a(out), c.digest) << "filter " << c.filter;
  }
  destroyObject(photo);
}

}  // namespace
}  // namespace vexel::graphics
