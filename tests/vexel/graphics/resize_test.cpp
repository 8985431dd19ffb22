/*
 * Runs the resizer on small images built in memory and compares the results with values known by
 * other means: a constant, an exact copy, a mean, the sRGB formula or the same request with the
 * filter named. A successful call returns the output pointer and a refused one returns null, so
 * the pixel tests assert that first and look at the samples afterwards. Random images come from
 * fixed seeds, which lets a failure be repeated.
 */
#include "vexel/graphics/resize.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "vexel/graphics/resize_pixels.h"

namespace vexel::graphics {
namespace {

// A packed image of 8- or 16-bit samples.
template <typename S>
struct Samples {
  int32_t width, height, channels;
  std::vector<S> data;
  // With the default fill an output starts as zeros, so samples that a resize fails to write show
  // up against non-zero expectations.
  Samples(int32_t w, int32_t h, int32_t c, S fill = 0) : width(w), height(h), channels(c), data(size_t(w * h * c), fill) {}
  // Counted in bytes, as resizeImage takes it: 17 one-channel uint16 samples give 34.
  int32_t stride() const { return width * channels * int32_t(sizeof(S)); }
  // Channels are interleaved. In an image 8 wide with 4 channels, at(5, 1, 2) is index (1 * 8 + 5)
  // * 4 + 2 = 54. Nothing checks the range.
  S& at(int32_t x, int32_t y, int32_t c) { return data[size_t((y * width + x) * channels + c)]; }
};

template <typename S>
Samples<S> randomSamples(int32_t w, int32_t h, int32_t c, uint32_t seed) {
  Samples<S> s(w, h, c);
  std::mt19937 rng(seed);
  // The cast keeps the low 8 or 16 bits of each draw. The standard fixes the sequence of mt19937,
  // so a seed gives the same image on each platform.
  for (S& v : s.data) v = S(rng());
  return s;
}

// Resizes between two packed images; the size of out sets the scale. No kernel is passed, so
// ResizeFilter::custom cannot be used through this helper.
template <typename S>
void* resize(const Samples<S>& in, Samples<S>& out, int32_t layout, int32_t type, int32_t filter) {
  return resizeImage(in.data.data(), in.width, in.height, in.stride(), out.data.data(), out.width, out.height,
                     out.stride(), layout, type, ResizeEdge::clamp, filter);
}

// A kernel of the caller's: a wide triangle.
float wideTriangle(float x, float, void*) { return std::fabs(x) < 1.5f ? 1.5f - std::fabs(x) : 0.0f; }
// Has to agree with wideTriangle, which is zero from a distance of 1.5 on.
float wideSupport(float, void*) { return 1.5f; }

struct Geometry {
  int32_t inW, inH, outW, outH;
};
// In order: shrinking by uneven ratios, enlarging, equal size, shrinking one axis while enlarging
// the other, growing from a single pixel, and reducing to one. The last two make the filters reach
// well past the image, where clamping must supply the samples.
const Geometry kGeometries[] = {{17, 11, 8, 5}, {9, 7, 23, 16}, {12, 12, 12, 12}, {40, 6, 13, 19}, {1, 1, 3, 2}, {5, 3, 1, 1}};

TEST(Resize, ConstantImagesStayConstantForEveryFilter) {
  struct Format {
    int32_t layout, type;
  };
  const Format formats[] = {{ResizeLayout::fourChannel, ResizeDataType::uint8},
                            {ResizeLayout::rgba, ResizeDataType::uint8Srgb},
                            {ResizeLayout::oneChannel, ResizeDataType::uint16},
                            {ResizeLayout::rgbaPremultiplied, ResizeDataType::uint16}};
  // At distances -1, 0 and 1 this kernel gives 0.5, 1.5 and 0.5, a sum of 2.5. A constant image
  // therefore keeps its level only if the resizer divides the weights by their sum.
  const ResizeKernel custom{wideTriangle, wideSupport, nullptr};
  for (const Format& f : formats) {
    const int32_t channels = f.layout == ResizeLayout::oneChannel ? 1 : 4;
    for (const Geometry& g : kGeometries) {
      // The kernel is passed with each filter number, since ResizeFilter::custom is refused
      // without one.
      for (int32_t filter = 0; filter < ResizeFilter::count; ++filter) {
        if (f.type == ResizeDataType::uint16) {
          Samples<uint16_t> in(g.inW, g.inH, channels, 40000), out(g.outW, g.outH, channels);
          // Alpha differs from colour so that swapped channels would show, and at 50000 it stays
          // above the premultiplied 40000, as premultiplied colour requires.
          if (channels == 4)
            for (int32_t i = 3; i < int32_t(in.data.size()); i += 4) in.data[size_t(i)] = 50000;
          ASSERT_NE(resizeImage(in.data.data(), g.inW, g.inH, in.stride(), out.data.data(), g.outW, g.outH,
                                out.stride(), f.layout, f.type, ResizeEdge::clamp, filter, custom),
                    nullptr);
          // All input pixels are alike, so the first one serves as the expected value: sample i is
          // compared with channel i % channels.
          for (int32_t i = 0; i < int32_t(out.data.size()); ++i)
            ASSERT_EQ(out.data[size_t(i)], in.data[size_t(i) % size_t(channels)]) << "filter " << filter;
        } else {
          Samples<uint8_t> in(g.inW, g.inH, channels, 0), out(g.outW, g.outH, channels);
          // Alpha 254 makes the rgba layout weight by something other than 1 and divide it out
          // again, and the codes must still come back exactly. Indexing with i % 4 relies on both
          // 8-bit formats having four channels.
          const uint8_t pixel[4] = {200, 37, 1, 254};
          for (size_t i = 0; i < in.data.size(); ++i) in.data[i] = pixel[i % 4];
          ASSERT_NE(resizeImage(in.data.data(), g.inW, g.inH, in.stride(), out.data.data(), g.outW, g.outH,
                                out.stride(), f.layout, f.type, ResizeEdge::clamp, filter, custom),
                    nullptr);
          for (size_t i = 0; i < out.data.size(); ++i)
            ASSERT_EQ(out.data[i], pixel[i % 4]) << "filter " << filter << " layout " << f.layout << " at " << i;
        }
      }
    }
  }
}

// At scale 1 the default choice is the point sample, so no neighbours may mix in. With random
// samples even one level of drift in the sRGB decoding and encoding would break the equality.
TEST(Resize, EqualSizeWithTheDefaultFilterCopies) {
  const auto rgba = randomSamples<uint8_t>(13, 9, 4, 1);
  Samples<uint8_t> out8(13, 9, 4);
  for (int32_t type : {ResizeDataType::uint8, ResizeDataType::uint8Srgb}) {
    ASSERT_NE(resize(rgba, out8, ResizeLayout::fourChannel, type, ResizeFilter::defaultChoice), nullptr);
    EXPECT_EQ(out8.data, rgba.data);
  }
  const auto depth = randomSamples<uint16_t>(7, 10, 1, 2);
  Samples<uint16_t> out16(7, 10, 1);
  ASSERT_NE(resize(depth, out16, ResizeLayout::oneChannel, ResizeDataType::uint16, ResizeFilter::defaultChoice),
            nullptr);
  EXPECT_EQ(out16.data, depth.data);
}

TEST(Resize, DefaultFilterShrinksWithMitchellAndEnlargesWithCatmullRom) {
  const auto in = randomSamples<uint8_t>(16, 16, 4, 3);
  // Both axes shrink in the first case and both enlarge in the second, so one named filter can
  // stand for the whole resize. Equal bytes on a random image show which filter the default took.
  for (auto [w, h, expected] : {std::tuple{7, 5, int32_t(ResizeFilter::mitchell)},
                                std::tuple{29, 37, int32_t(ResizeFilter::catmullRom)}}) {
    Samples<uint8_t> chosen(w, h, 4), named(w, h, 4);
    ASSERT_NE(resize(in, chosen, ResizeLayout::fourChannel, ResizeDataType::uint8, ResizeFilter::defaultChoice),
              nullptr);
    ASSERT_NE(resize(in, named, ResizeLayout::fourChannel, ResizeDataType::uint8, expected), nullptr);
    EXPECT_EQ(chosen.data, named.data) << w << " x " << h;
  }
}

TEST(Resize, HalvingWithTheBoxIsTheMean) {
  const auto in = randomSamples<uint8_t>(20, 14, 4, 4);
  Samples<uint8_t> out(10, 7, 4);
  ASSERT_NE(resize(in, out, ResizeLayout::fourChannel, ResizeDataType::uint8, ResizeFilter::box), nullptr);
  // The accessor at() is not const, so the cast is needed to use it; the samples are only read
  // through src, as writing to a const object would be undefined.
  auto& src = const_cast<Samples<uint8_t>&>(in);
  for (int32_t y = 0; y < 7; ++y)
    for (int32_t x = 0; x < 10; ++x)
      for (int32_t c = 0; c < 4; ++c) {
        // Output pixel (3, 2) covers input columns 6 and 7 and rows 4 and 5.
        const double mean = (src.at(2 * x, 2 * y, c) + src.at(2 * x + 1, 2 * y, c) + src.at(2 * x, 2 * y + 1, c) +
                             src.at(2 * x + 1, 2 * y + 1, c)) /
                            4.0;
        // Half a level allows one rounding, at the end. Rounding after each axis would fail: a
        // block with a single 1 and three 0s gives 0.5, rounded to 1, then 0.5, rounded to 1
        // again, while the mean is 0.25.
        ASSERT_LE(std::fabs(out.at(x, y, c) - mean), 0.5) << x << "," << y << "," << c;
      }
}

TEST(Resize, SrgbCodesSurviveTheRoundTripAndFilterInLinearLight) {
  Samples<uint8_t> all(256, 1, 1), copy(256, 1, 1);
  // One pixel for each of the 256 codes, so a code that does not decode and encode back to itself
  // is found.
  for (int32_t i = 0; i < 256; ++i) all.data[size_t(i)] = uint8_t(i);
  ASSERT_NE(resize(all, copy, ResizeLayout::oneChannel, ResizeDataType::uint8Srgb, ResizeFilter::pointSample), nullptr);
  EXPECT_EQ(copy.data, all.data);

  // Black beside white averages to linear 0.5, which is sRGB code 188, not 128.
  Samples<uint8_t> pair(2, 1, 4), one(1, 1, 4);
  for (int32_t c = 0; c < 3; ++c) pair.at(1, 0, c) = 255;
  // The images start at zero and the rgba layout weights colour by alpha, so both pixels must be
  // made opaque to count equally.
  pair.at(0, 0, 3) = pair.at(1, 0, 3) = 255;
  ASSERT_NE(resize(pair, one, ResizeLayout::rgba, ResizeDataType::uint8Srgb, ResizeFilter::box), nullptr);
  EXPECT_EQ(one.data, (std::vector<uint8_t>{188, 188, 188, 255}));
}

TEST(Resize, SrgbEncodeRoundsExactly) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  for (int i = 0; i < 200000; ++i) {
    // The first 1000 values cover 0 to 0.004 evenly, which takes in the straight part of the curve
    // and its join at 0.0031308. Uniform draws would land there only about 0.4% of the time.
    const float v = i < 1000 ? float(i) / 1000.0f * 0.004f : unit(rng);
    const double s = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(double(v), 1.0 / 2.4) - 0.055;
    const double scaled = s * 255.0;
    if (std::fabs(scaled - std::floor(scaled) - 0.5) < 1e-9) continue;  // too close to call
    ASSERT_EQ(resize_detail::linearToSrgbCode(v), int(std::floor(scaled + 0.5))) << v;
  }
  // Kernels with negative lobes can overshoot, so the encoder has to clamp. NaN fails ordinary
  // comparisons and has no defined conversion to an integer, which is why it gets a check of its
  // own.
  EXPECT_EQ(resize_detail::linearToSrgbCode(-1.0f), 0);
  EXPECT_EQ(resize_detail::linearToSrgbCode(std::nanf("")), 0);
  EXPECT_EQ(resize_detail::linearToSrgbCode(7.0f), 255);
}

// Fully transparent red beside opaque blue: with alpha weighting no red reaches the
// result; without it (four independent channels) it does, which shows the test can fail.
TEST(Resize, AlphaWeightingKeepsTransparentColourOut) {
  Samples<uint8_t> in(8, 2, 4);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 8; ++x) {
      if (x < 4) {
        in.at(x, y, 0) = 255;
      } else {
        in.at(x, y, 2) = 255;
        in.at(x, y, 3) = 255;
      }
    }
  for (int32_t type : {ResizeDataType::uint8, ResizeDataType::uint8Srgb}) {
    Samples<uint8_t> weighted(5, 2, 4), plain(5, 2, 4);
    ASSERT_NE(resize(in, weighted, ResizeLayout::rgba, type, ResizeFilter::mks2013Blend), nullptr);
    ASSERT_NE(resize(in, plain, ResizeLayout::fourChannel, type, ResizeFilter::mks2013Blend), nullptr);
    int32_t mixed = 0;
    for (int32_t x = 0; x < 5; ++x) {
      // At alpha 0 there is no weight to divide by, so colour is checked only where something
      // opaque contributed. All opaque input is pure blue, so the weighted mean must return to
      // exactly 255.
      if (weighted.at(x, 0, 3) > 0) {
        EXPECT_EQ(weighted.at(x, 0, 0), 0) << x;
        EXPECT_EQ(weighted.at(x, 0, 2), 255) << x;
      }
      // Red comes only from the left half and alpha only from the right, so a pixel with both
      // shows that the filter reached across the border.
      if (plain.at(x, 0, 0) > 0 && plain.at(x, 0, 3) > 0) ++mixed;
    }
    EXPECT_GT(mixed, 0);
  }
}

TEST(Resize, SixteenBitKeepsFullScale) {
  for (const Geometry& g : kGeometries) {
    // Full scale is the hard case: weights that add up to slightly less than 1 could round down to
    // 65534, and slightly more must not wrap to 0.
    Samples<uint16_t> in(g.inW, g.inH, 1, 65535), out(g.outW, g.outH, 1);
    ASSERT_NE(resize(in, out, ResizeLayout::oneChannel, ResizeDataType::uint16, ResizeFilter::mks2021), nullptr);
    for (uint16_t v : out.data) ASSERT_EQ(v, 65535);
  }
  // A step keeps its two levels far from the edge, and ringing saturates instead of wrapping.
  Samples<uint16_t> step(32, 1, 1), half(16, 1, 1);
  for (int32_t x = 16; x < 32; ++x) step.data[size_t(x)] = 65535;
  ASSERT_NE(resize(step, half, ResizeLayout::oneChannel, ResizeDataType::uint16, ResizeFilter::mks2021), nullptr);
  // The step lies between outputs 7 and 8, and both are left out because they sit next to it. The
  // bounds leave room for ringing, but an undershoot of -500 that wrapped would read 65036 and
  // fail.
  for (int32_t x = 0; x <= 6; ++x) EXPECT_LE(half.data[size_t(x)], 5000) << x;
  for (int32_t x = 9; x < 16; ++x) EXPECT_GE(half.data[size_t(x)], 60000) << x;
  // Shrinking by two stretches the extent of 4.5 to 9 input samples. Output 0 is centred at 1 and
  // reaches to 10, short of the step at 16, so it sees zeros only; output 15 likewise sees only
  // full scale.
  EXPECT_EQ(half.data[0], 0);
  EXPECT_EQ(half.data[15], 65535);
}

// Impossible requests are refused, write nothing and say so.
TEST(Resize, RefusesImpossibleRequests) {
  const auto in = randomSamples<uint8_t>(4, 4, 4, 6);
  // Sized for 4 x 4 pixels of 4 bytes and filled with a marker, so that a write by a refused call
  // can be seen below.
  std::vector<uint8_t> out(64, 0xAB);
  struct Case {
    const char* what;
    const void* input;
    int32_t inW, inH, inStride;
    void* output;
    int32_t outW, outH, outStride, layout, type, edge, filter;
  };
  const void* src = in.data.data();
  void* dst = out.data();
  const int32_t L = ResizeLayout::fourChannel, T = ResizeDataType::uint8, E = ResizeEdge::clamp;
  // Each row spoils one point of a request that would otherwise be accepted. A stride of 15 is one
  // byte short of 4 pixels at 4 bytes; the uint16 row passes 8 bytes where 2 * 4 * 2 = 16 are
  // needed.
  const Case cases[] = {
      {"zero input width", src, 0, 4, 16, dst, 4, 4, 16, L, T, E, 1},
      {"zero output height", src, 4, 4, 16, dst, 4, 0, 16, L, T, E, 1},
      {"negative output width", src, 4, 4, 16, dst, -4, 4, 16, L, T, E, 1},
      {"input stride below a row", src, 4, 4, 15, dst, 4, 4, 16, L, T, E, 1},
      {"output stride below a row", src, 4, 4, 16, dst, 4, 4, 8, L, T, E, 1},
      {"16-bit rows need twice the bytes", src, 2, 2, 8, dst, 2, 2, 8, ResizeLayout::fourChannel,
       ResizeDataType::uint16, E, 1},
      {"null input", nullptr, 4, 4, 16, dst, 4, 4, 16, L, T, E, 1},
      {"null output", src, 4, 4, 16, nullptr, 4, 4, 16, L, T, E, 1},
      {"unknown layout", src, 4, 4, 16, dst, 4, 4, 16, 2, T, E, 1},
      {"unknown data type", src, 4, 4, 16, dst, 4, 4, 16, L, 2, E, 1},
      {"edge mode other than clamp", src, 4, 4, 16, dst, 4, 4, 16, L, T, 1, 1},
      {"filter above 15", src, 4, 4, 16, dst, 4, 4, 16, L, T, E, 16},
      {"negative filter", src, 4, 4, 16, dst, 4, 4, 16, L, T, E, -1},
      {"custom filter without a kernel", src, 4, 4, 16, dst, 4, 4, 16, L, T, E, ResizeFilter::custom},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(resizeImage(c.input, c.inW, c.inH, c.inStride, c.output, c.outW, c.outH, c.outStride, c.layout, c.type,
                          c.edge, c.filter),
              nullptr)
        << c.what;
  }
  // This one has a kernel, but a support of 0 would let it reach no input samples, so it must be
  // refused too.
  const ResizeKernel noSupport{wideTriangle, [](float, void*) { return 0.0f; }, nullptr};
  EXPECT_EQ(resizeImage(src, 4, 4, 16, dst, 2, 2, 8, L, T, E, ResizeFilter::custom, noSupport), nullptr);
  for (uint8_t b : out) ASSERT_EQ(b, 0xAB);
  // A valid request, to show that the same buffers are accepted. It writes to out, so it has to
  // follow the marker check.
  EXPECT_EQ(resizeImage(src, 4, 4, 16, dst, 2, 2, 8, L, T, E, ResizeFilter::box), dst);
}

TEST(Resize, StridesLeavePaddingAlone) {
  const auto in = randomSamples<uint8_t>(6, 5, 4, 7);
  std::vector<uint8_t> padded(size_t(40 * 3), 0xCD);  // 3 rows of 40 bytes, 12 used
  ASSERT_NE(resizeImage(in.data.data(), 6, 5, in.stride(), padded.data(), 3, 3, 40, ResizeLayout::rgba,
                        ResizeDataType::uint8Srgb, ResizeEdge::clamp, ResizeFilter::catmullRom),
            nullptr);
  // Only bytes 12 to 39 of each row are compared; the pixels themselves are left to the other
  // tests.
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t i = 12; i < 40; ++i) ASSERT_EQ(padded[size_t(y * 40 + i)], 0xCD);
}

}  // namespace
}  // namespace vexel::graphics
