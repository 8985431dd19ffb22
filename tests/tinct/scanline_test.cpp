// Every conversion between the 18 pixel types against a plain per-pixel reference.
#include "tinct/scanline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "tinct/image.h"
#include "tinct_test_util.h"

namespace tinct {
namespace {

// The layout of a pixel type in memory: the colour samples come first and alpha, if there is one,
// follows at index channels. premultiplied is set only together with alpha.
struct TypeInfo {
  int channels;   // colour channels: 1 grey, 3 rgb
  bool alpha;
  bool premultiplied;
  int depth;      // 8, 16 or 32 (float)
};

// Indexed by the PixelType value, so the order must follow those constants: grey, grey with alpha,
// the same premultiplied, then the three rgb layouts, each as 8, 16 and 32 bits.
const TypeInfo kInfo[18] = {
    {1, false, false, 8},  {1, false, false, 16}, {1, false, false, 32},
    {1, true, false, 8},   {1, true, false, 16},  {1, true, false, 32},
    {1, true, true, 8},    {1, true, true, 16},   {1, true, true, 32},
    {3, false, false, 8},  {3, false, false, 16}, {3, false, false, 32},
    {3, true, false, 8},   {3, true, false, 16},  {3, true, false, 32},
    {3, true, true, 8},    {3, true, true, 16},   {3, true, true, 32},
};

int sampleSize(const TypeInfo& t) { return t.depth / 8; }

// Gives sample i as stored, without scaling; a double holds bytes, 16-bit values and floats
// exactly. memcpy avoids a misaligned read.
double readRaw(const TypeInfo& t, const uint8_t* p, int i) {
  const uint8_t* q = p + i * sampleSize(t);
  if (t.depth == 8) return *q;
  if (t.depth == 16) {
    uint16_t v;
    std::memcpy(&v, q, 2);
    return v;
  }
  float f;
  std::memcpy(&f, q, 4);
  return f;
}

void writeRaw(const TypeInfo& t, uint8_t* p, int i, float x) {
  uint8_t* q = p + i * sampleSize(t);
  if (t.depth == 32) {
    std::memcpy(q, &x, 4);
    return;
  }
  const float top = t.depth == 8 ? 255.0f : 65535.0f;
  // Clamping comes before the cast, since converting an out-of-range float to uint32_t is
  // undefined. NaN becomes 0. Float samples have returned above, unclamped.
  float c = std::isnan(x) ? 0.0f : std::fmin(std::fmax(x, 0.0f), top);
  const uint32_t v = uint32_t(std::trunc(c));
  if (t.depth == 8) {
    *q = uint8_t(v);
  } else {
    const uint16_t w = uint16_t(v);
    std::memcpy(q, &w, 2);
  }
}

void refToFloat(int32_t type, const uint8_t* p, float out[4]) {
  const TypeInfo& t = kInfo[type];
  const float scale = t.depth == 8 ? 255.0f : t.depth == 16 ? 65535.0f : 1.0f;
  auto norm = [&](int i) {
    const float raw = float(readRaw(t, p, i));
    return t.depth == 32 ? raw : raw / scale;
  };
  float colour[3];
  if (t.channels == 1) {
    colour[0] = colour[1] = colour[2] = norm(0);
  } else {
    for (int i = 0; i < 3; ++i) colour[i] = norm(i);
  }
  float a = 1.0f;
  if (t.alpha) {
    a = norm(t.channels);
    // The raw alpha is tested so that zero leaves the colour undivided.
    if (t.premultiplied && readRaw(t, p, t.channels) != 0) {
      for (float& c : colour) c = c / a;
    }
  }
  out[0] = colour[0];
  out[1] = colour[1];
  out[2] = colour[2];
  out[3] = a;
}

// The way back from refToFloat, with grey as the average of the three colours. Results are
// compared exactly, so the order of the float operations matters: regrouping the multiplications
// and the division could change the last bit.
void refFromFloat(int32_t type, const float in[4], uint8_t* p) {
  const TypeInfo& t = kInfo[type];
  const float scale = t.depth == 8 ? 255.0f : 65535.0f;
  const float a = in[3];
  if (t.channels == 1) {
    float sum = in[0] + in[1] + in[2];
    if (t.premultiplied) sum = sum * a;
    writeRaw(t, p, 0, t.depth == 32 ? sum / 3.0f : sum * scale / 3.0f + 0.5f);
  } else {
    for (int i = 0; i < 3; ++i) {
      const float v = t.premultiplied ? in[i] * a : in[i];
      // writeRaw cuts off the fraction, so adding 0.5 rounds to nearest: 0.5 * 255 + 0.5 = 128.
      writeRaw(t, p, i, t.depth == 32 ? v : v * scale + 0.5f);
    }
  }
  if (t.alpha) writeRaw(t, p, t.channels, t.depth == 32 ? a : a * scale + 0.5f);
}

// The premultiplied 8-bit types are left out; the reference takes them through floats.
bool inByteFamily(int32_t type) {
  return type == PixelType::l8 || type == PixelType::la8 || type == PixelType::rgb8 ||
         type == PixelType::rgba8;
}

// Grey from the 8-bit path is the red sample.
void refByteFamily(int32_t src, const uint8_t* p, int32_t dst, uint8_t* q) {
  uint8_t rgba[4];
  const TypeInfo& s = kInfo[src];
  if (s.channels == 1) {
    rgba[0] = rgba[1] = rgba[2] = p[0];
  } else {
    std::memcpy(rgba, p, 3);
  }
  rgba[3] = s.alpha ? p[s.channels] : 255;
  const TypeInfo& d = kInfo[dst];
  if (d.channels == 1) {
    q[0] = rgba[0];
  } else {
    std::memcpy(q, rgba, 3);
  }
  if (d.alpha) q[d.channels] = rgba[3];
}

std::vector<uint8_t> reference(const TinctImage& src, int32_t dst) {
  const int32_t sb = pixelTypeBytes(src.type), db = pixelTypeBytes(dst);
  std::vector<uint8_t> out(size_t(src.width) * size_t(src.height) * size_t(db));
  for (int32_t y = 0; y < src.height; ++y) {
    for (int32_t x = 0; x < src.width; ++x) {
      // Source rows are found by their pitch, while the output is packed without padding.
      const uint8_t* p = src.data + int64_t(y) * src.pitch + int64_t(x) * sb;
      uint8_t* q = out.data() + (size_t(y) * size_t(src.width) + size_t(x)) * size_t(db);
      // Equal types must be tested first: the float route would turn a premultiplied grey pixel of
      // 40 with alpha 0 into 0, while a copy keeps the 40.
      if (src.type == dst) {
        std::memcpy(q, p, size_t(sb));
      } else if (inByteFamily(src.type) && inByteFamily(dst)) {
        refByteFamily(src.type, p, dst, q);
      } else {
        float f[4];
        refToFloat(src.type, p, f);
        refFromFloat(dst, f, q);
      }
    }
  }
  return out;
}

TEST(PixelConversion, AllPairsMatchTheReference) {
  // 13 pixels: more than one group of four, with a tail.
  for (int32_t from = 0; from < PixelType::count; ++from) {
    for (int32_t to = 0; to < PixelType::count; ++to) {
      OwnedImage owned = makeImage(from, 13, 3, uint32_t(from * 31 + to));
      if (isFloatType(from)) {
        // Some samples out of range, to compare the saturation of both conversion paths.
        const float outside[4] = {-0.5f, 1.5f, 300.0f, -1e6f};
        const size_t samples = size_t(owned.image.pitch) * 3 / 4;
        // Steps of five move through the channels, as 5 shares no factor with 2, 3 or 4, and take
        // the four values in turn, since 5 % 4 is 1.
        for (size_t i = 0; i < samples; i += 5) std::memcpy(owned.image.data + 4 * i, &outside[i % 4], 4);
      }
      // Must be computed first, as convertTo changes the image in place.
      const std::vector<uint8_t> expected = reference(owned.image, to);
      ASSERT_TRUE(owned.image.convertTo(to, LayoutConstraints::topDown)) << from << " -> " << to;
      EXPECT_EQ(owned.image.type, to);
      EXPECT_EQ(copyRows(owned.image), expected) << from << " -> " << to;
    }
  }
}

// One pixel through convertTo.
template <typename Out, typename In>
std::vector<Out> convertPixel(int32_t from, const std::vector<In>& samples, int32_t to) {
  OwnedImage owned = makeImage(from, 1, 1);
  // The samples must make up exactly one pixel of type from, and Out must be the sample type of
  // to.
  std::memcpy(owned.image.data, samples.data(), samples.size() * sizeof(In));
  // EXPECT and not ASSERT, because gtest's ASSERT macros need a function that returns void.
  EXPECT_TRUE(owned.image.convertTo(to, 0));
  std::vector<Out> out(size_t(pixelTypeChannels(to)));
  std::memcpy(out.data(), owned.image.data, out.size() * sizeof(Out));
  return out;
}

TEST(PixelConversion, KnownValues) {
  using V8 = std::vector<uint8_t>;
  // The 8-bit path keeps red as grey; the float path averages.
  EXPECT_EQ((convertPixel<uint8_t>(PixelType::rgb8, V8{200, 10, 30}, PixelType::l8)), V8{200});
  // The samples are 200, 10 and 30 times 257, the same colour as above, but now give (200 + 10 +
  // 30) / 3 = 80.
  EXPECT_EQ((convertPixel<uint8_t>(PixelType::rgb16, std::vector<uint16_t>{51400, 2570, 7710},
                                   PixelType::l8)),
            V8{80});
  // Red gives 255 * 128 / 255 = 128 and green 128 * 128 / 255 = 64.25, stored as 64.
  EXPECT_EQ((convertPixel<uint8_t>(PixelType::rgba8, V8{255, 128, 0, 128}, PixelType::rgbap8)),
            (V8{128, 64, 0, 128}));
  // A zero alpha divides by one.
  EXPECT_EQ((convertPixel<uint8_t>(PixelType::lap8, V8{40, 0}, PixelType::la8)), (V8{40, 0}));
  EXPECT_EQ((convertPixel<uint16_t>(PixelType::l8, V8{255}, PixelType::la16)),
            (std::vector<uint16_t>{65535, 65535}));
}

// Five pixels: the first four go through the four-pixel path, the fifth through the scalar one.
template <typename Out>
void expectSaturated(int32_t to, const std::vector<Out>& expected) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // One case per channel: below the range, above it, NaN and, as alpha, a huge number. Integer
  // targets are expected to hold 0, the maximum, 0 and the maximum.
  const float pixel[4] = {-0.5f, 2.0f, nan, 1e30f};
  OwnedImage owned = makeImage(PixelType::rgbaf32, 5, 1);
  for (int x = 0; x < 5; ++x) std::memcpy(owned.image.data + 16 * x, pixel, 16);
  ASSERT_TRUE(owned.image.convertTo(to, 0));
  for (int x = 0; x < 5; ++x) {
    std::vector<Out> got(4);
    std::memcpy(got.data(), owned.image.data + x * 4 * int(sizeof(Out)), 4 * sizeof(Out));
    EXPECT_EQ(got, expected) << "pixel " << x;
  }
}

TEST(PixelConversion, OutOfRangeFloatsSaturate) {
  expectSaturated<uint8_t>(PixelType::rgba8, {0, 255, 0, 255});
  expectSaturated<uint16_t>(PixelType::rgba16, {0, 65535, 0, 65535});
  // Premultiplied by an alpha of 1e30: every colour saturates the same way.
  expectSaturated<uint8_t>(PixelType::rgbap8, {0, 255, 0, 255});
  EXPECT_EQ((convertPixel<uint8_t>(PixelType::lf32, std::vector<float>{-1e30f}, PixelType::l8)),
            (std::vector<uint8_t>{0}));
}

// Grey from the 8-bit family, taken straight from the source rows, is what the route
// through the intermediate gives, for every source type, padded pitches and an odd width.
TEST(PixelConversion, EightBitGreyMatchesTheIntermediateRoute) {
  const int32_t width = 37, rows = 3;
  for (int32_t type : {PixelType::l8, PixelType::la8, PixelType::rgb8, PixelType::rgba8}) {
    const int64_t srcPitch = int64_t(width) * pixelTypeBytes(type) + 5, dstPitch = width + 3;
    std::vector<uint8_t> src(size_t(srcPitch) * rows);
    for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i * 37 + 11);
    // dst and expected both start as 0xEE, so comparing them whole also shows that the three
    // padding bytes of each row stay untouched. scratch holds one rgba8 row.
    std::vector<uint8_t> dst(size_t(dstPitch) * rows, 0xEE), scratch(size_t(width) * 4);
    convertScanlines(type, src.data(), srcPitch, PixelType::l8, dst.data(), dstPitch, width, rows,
                     PixelType::rgba8, scratch.data());
    std::vector<uint8_t> expected(dst.size(), 0xEE), row(size_t(width) * 4);
    for (int32_t y = 0; y < rows; ++y) {
      toIntermediate(type, src.data() + y * srcPitch, PixelType::rgba8, row.data(), width);
      fromIntermediate(PixelType::rgba8, row.data(), PixelType::l8, expected.data() + y * dstPitch, width);
    }
    EXPECT_EQ(dst, expected) << "type " << type;
  }
}

TEST(ScanlineDeathTest, ImpossiblePairingsAreFatal) {
  uint8_t row[64] = {};
  // EXPECT_DEATH runs the call in a child process, so the test itself goes on. The pairings are a
  // 16-bit source with an 8-bit intermediate, and rgb8 used as the intermediate.
  EXPECT_DEATH(toIntermediate(PixelType::l16, row, PixelType::rgba8, row, 1), "");
  EXPECT_DEATH(fromIntermediate(PixelType::rgb8, row, PixelType::l8, row, 1), "");
}

}  // namespace
}  // namespace tinct
