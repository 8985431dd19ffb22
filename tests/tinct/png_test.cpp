#include "tinct/plugins/png.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "tinct/image.h"
#include "tinct/io.h"
#include "tinct_test_util.h"

// fuzz/tinct-load/crashes/png-chunk-length-above-limit, embedded by the build.
extern const unsigned char kChunkLengthAboveLimitPng[];
extern const size_t kChunkLengthAboveLimitPngSize;

namespace tinct {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes writePng(const TinctImage& img, int32_t filterType = -1, int32_t level = 6) {
  const int32_t channels = pixelTypeChannels(img.type);
  const bool sixteen = img.type % 3 == 1;
  size_t length = 0;
  uint8_t* file = plugins::writePNGToMemory(img.data, img.pitch, img.width, img.height, channels,
                                            sixteen, filterType, level, &length);
  Bytes out(file, file + length);
  std::free(file);
  return out;
}

void putBE32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}

// A chunk inserted right after IHDR.
Bytes withChunk(const Bytes& png, const char* type, const Bytes& data, uint32_t declaredLength) {
  Bytes chunk(8);
  putBE32(chunk, 0, declaredLength);
  std::memcpy(&chunk[4], type, 4);
  chunk.insert(chunk.end(), data.begin(), data.end());
  uLong crc = crc32(0L, &chunk[4], uInt(4 + data.size()));
  chunk.resize(chunk.size() + 4);
  putBE32(chunk, chunk.size() - 4, uint32_t(crc));
  Bytes out(png.size() + chunk.size());
  std::memcpy(out.data(), png.data(), 33);
  std::memcpy(out.data() + 33, chunk.data(), chunk.size());
  std::memcpy(out.data() + 33 + chunk.size(), png.data() + 33, png.size() - 33);
  return out;
}

Bytes phys(uint32_t x, uint32_t y, uint8_t unit) {
  Bytes d(9);
  putBE32(d, 0, x);
  putBE32(d, 4, y);
  d[8] = unit;
  return d;
}

TEST(Png, RoundTripsEightAndSixteenBitGreyAndColour) {
  const int32_t types[] = {PixelType::l8,  PixelType::la8,  PixelType::rgb8,  PixelType::rgba8,
                           PixelType::l16, PixelType::la16, PixelType::rgb16, PixelType::rgba16};
  uint32_t seed = 0;
  for (int32_t type : types) {
    for (int32_t filter : {-1, 0, 1, 2, 3, 4}) {
      OwnedImage src = makeImage(type, 23, 9, ++seed);
      // Smooth rows, so that the filters have something to predict.
      for (int32_t i = 0; i < src.image.pitch * 4; ++i) src.image.data[i] = uint8_t(i / 3);
      const Bytes file = writePng(src.image, filter, filter == 0 ? 0 : 6);
      OwnedImage loaded;
      ASSERT_TRUE(loaded.image.loadFromMemory(file.size(), file.data(), 0)) << type;
      EXPECT_EQ(loaded.image.type, type);
      EXPECT_EQ(loaded.image.pitch, src.image.pitch);
      EXPECT_EQ(copyRows(loaded.image), copyRows(src.image)) << type << " filter " << filter;
      EXPECT_EQ(loaded.image.pixelAspectRatio, -1.0f);
      EXPECT_EQ(loaded.image.dpi, -1.0f);
    }
  }
}

TEST(Png, BottomUpRowsAreWrittenTopFirst) {
  OwnedImage src = makeImage(PixelType::rgb8, 5, 4, 3);
  const std::vector<uint8_t> rows = copyRows(src.image);
  ASSERT_TRUE(src.image.convertTo(PixelType::rgb8, LayoutConstraints::bottomUp));
  const Bytes file = writePng(src.image);
  OwnedImage loaded;
  ASSERT_TRUE(loaded.image.loadFromMemory(file.size(), file.data(), 0));
  EXPECT_EQ(copyRows(loaded.image), rows);
}

TEST(Png, FlagsChooseDepthAndChannels) {
  OwnedImage wide = makeImage(PixelType::rgb16, 4, 3, 8);
  const Bytes file = writePng(wide.image);
  OwnedImage eight;
  ASSERT_TRUE(eight.image.loadFromMemory(file.size(), file.data(), 0x21A0C00));
  EXPECT_EQ(eight.image.type, PixelType::rgba8);
  uint16_t first;
  std::memcpy(&first, wide.image.data, 2);
  EXPECT_EQ(eight.image.data[0], first >> 8);  // stb_image's 16 to 8 bits
  EXPECT_EQ(eight.image.data[3], 255);

  OwnedImage grey = makeImage(PixelType::l8, 4, 3, 9);
  const Bytes greyFile = writePng(grey.image);
  OwnedImage asColour;
  ASSERT_TRUE(asColour.image.loadFromMemory(greyFile.size(), greyFile.data(), 0x21A0C00));
  EXPECT_EQ(asColour.image.type, PixelType::rgba8);
  EXPECT_EQ(asColour.image.data[1], grey.image.data[0]);
  OwnedImage asWide;
  ASSERT_TRUE(asWide.image.loadFromMemory(greyFile.size(), greyFile.data(), LoadFlags::sixteenBit));
  EXPECT_EQ(asWide.image.type, PixelType::l16);
  OwnedImage depth;
  ASSERT_TRUE(depth.image.loadFromMemory(file.size(), file.data(), 0x40000));
  EXPECT_EQ(depth.image.type, PixelType::rgb16);
}

TEST(Png, PixelDensity) {
  OwnedImage src = makeImage(PixelType::rgb8, 3, 2, 4);
  const Bytes plain = writePng(src.image);
  struct Case {
    Bytes chunk;
    float aspect, dpi;
  };
  const Case cases[] = {
      {phys(2835, 2835, 1), 1.0f, 2835.0f / 39.37008f},
      {phys(3000, 1500, 0), 2.0f, -1.0f},
      {phys(1000, 4000, 1), 0.25f, 4000.0f / 39.37008f},
      // A zero density would make the ratio infinite: the chunk says nothing.
      {phys(2835, 0, 1), -1.0f, -1.0f},
      {phys(0, 2835, 0), -1.0f, -1.0f},
  };
  for (const Case& c : cases) {
    const Bytes file = withChunk(plain, "pHYs", c.chunk, 9);
    OwnedImage img;
    ASSERT_TRUE(img.image.loadFromMemory(file.size(), file.data(), 0));
    EXPECT_EQ(img.image.pixelAspectRatio, c.aspect);
    EXPECT_EQ(img.image.dpi, c.dpi);
    EXPECT_FALSE(std::isinf(img.image.pixelAspectRatio));
  }
  EXPECT_NEAR(2835.0f / 39.37008f, 72.009f, 1e-3f);
}

TEST(Png, MalformedDensityChunksAreRefused) {
  OwnedImage src = makeImage(PixelType::rgb8, 3, 2, 4);
  const Bytes plain = writePng(src.image);
  Bytes longer = phys(2835, 2835, 1);
  longer.push_back(0);
  const Bytes shorter(longer.begin(), longer.begin() + 8);
  for (const Bytes& data : {longer, shorter}) {
    const Bytes file = withChunk(plain, "pHYs", data, uint32_t(data.size()));
    OwnedImage img;
    EXPECT_FALSE(img.image.loadFromMemory(file.size(), file.data(), 0)) << data.size();
    EXPECT_STREQ(img.image.errorMessage, "Image decoding failed");
  }
}

TEST(Png, EmptyFirstImageDataChunkDecodes) {
  // Legal: image data may be split into chunks of any length, the first one empty.
  OwnedImage src = makeImage(PixelType::rgba8, 5, 4, 9);
  const Bytes one = withChunk(writePng(src.image), "IDAT", {}, 0);
  for (const Bytes& file : {one, withChunk(one, "IDAT", {}, 0)}) {
    OwnedImage img;
    ASSERT_TRUE(img.image.loadFromMemory(file.size(), file.data(), 0)) << img.image.errorMessage;
    EXPECT_EQ(copyRows(img.image), copyRows(src.image));
  }
}

TEST(Png, FailedSkipDoesNotResumeInTheWrongPlace) {
  // An ancillary chunk claiming 2 GiB: skipping it fails. Four bytes follow, where its CRC
  // would be, and then the real image data; a skip that left the stream in place would
  // decode that data as if the file were sound.
  OwnedImage src = makeImage(PixelType::rgb8, 3, 2, 4);
  const Bytes file = withChunk(writePng(src.image), "tEXt", {}, 0x7FFFFFF0);
  OwnedImage img;
  EXPECT_FALSE(img.image.loadFromMemory(file.size(), file.data(), 0));
  EXPECT_STREQ(img.image.errorMessage, "Image decoding failed");
}

TEST(Png, ImageDataClaimedPastTheEndIsRefusedBeforeItsBuffer) {
  // A second IDAT chunk claiming 1.3 GB in a file of a few hundred bytes; the decoder
  // would size its buffer by the claim before finding the data missing.
  OwnedImage src = makeImage(PixelType::rgb8, 9, 7, 4);
  const Bytes plain = writePng(src.image);
  // Inserted after IHDR, the chunk's data starts 41 bytes in: a claim of size - 41 bytes
  // (the file is 12 bytes longer by then) ends at the end of the file.
  const uint32_t toTheEnd = uint32_t(plain.size() + 12 - 41);
  for (uint32_t claim : {uint32_t(0x4E44AE42), toTheEnd + 1, toTheEnd}) {
    const Bytes file = withChunk(plain, "IDAT", {}, claim);
    OwnedImage img;
    LoadReport report;
    EXPECT_FALSE(img.image.loadFromMemory(file.size(), file.data(), 0, DecodeBudget(), &report));
    EXPECT_STREQ(img.image.errorMessage, "Image decoding failed");
    if (claim > toTheEnd) {
      EXPECT_STREQ(report.reason, "image data claimed past the end of the file") << claim;
    } else {
      EXPECT_EQ(report.reason, nullptr);  // within the file: for the decoder to find wrong
    }
  }
}

TEST(Png, ChunkLengthsAbovePngsLimitAreRefusedBeforeDecoding) {
  // The fuzzer's file: IHDR, a chunk whose length field is 0xFFFFFFFF, then an empty IDAT
  // and the real image data. The decoder read on past the length to the empty IDAT, which
  // it copied into a null buffer. Beside it, lengths just past the limit after a sound IHDR,
  // in an ancillary chunk and in image data.
  OwnedImage src = makeImage(PixelType::rgb8, 3, 2, 4);
  const Bytes plain = writePng(src.image);
  const Bytes cases[] = {
      Bytes(kChunkLengthAboveLimitPng, kChunkLengthAboveLimitPng + kChunkLengthAboveLimitPngSize),
      withChunk(plain, "tEXt", {}, 0x80000000),
      withChunk(plain, "IDAT", {}, 0xFFFFFFFF),
  };
  for (const Bytes& file : cases) {
    for (uint32_t flags : {0u, 0x21A0C00u, uint32_t(LoadFlags::sixteenBit)}) {
      OwnedImage img;
      LoadReport report;
      EXPECT_FALSE(img.image.loadFromMemory(file.size(), file.data(), flags, DecodeBudget(), &report));
      EXPECT_STREQ(img.image.errorMessage, "Image decoding failed");
      EXPECT_STREQ(report.reason, "a chunk length above 2^31 - 1") << file.size() << " " << flags;
    }
  }
  // The limit itself is a length PNG allows: that file fails for want of the data.
  const Bytes atLimit = withChunk(plain, "tEXt", {}, 0x7FFFFFFF);
  OwnedImage img;
  LoadReport report;
  EXPECT_FALSE(img.image.loadFromMemory(atLimit.size(), atLimit.data(), 0, DecodeBudget(), &report));
  EXPECT_EQ(report.reason, nullptr);
}

TEST(Png, Failures) {
  OwnedImage src = makeImage(PixelType::rgba8, 6, 6, 5);
  const Bytes file = writePng(src.image);
  OwnedImage conflict;
  EXPECT_FALSE(conflict.image.loadFromMemory(file.size(), file.data(),
                                             LoadFlags::premultiplied | LoadFlags::straightAlpha));
  EXPECT_STREQ(conflict.image.errorMessage, "Invalid image decoding flags");
  for (size_t cut : {size_t(8), size_t(20), size_t(40), file.size() - 13}) {
    const Bytes part(file.begin(), file.begin() + long(cut));
    OwnedImage img;
    EXPECT_FALSE(img.image.loadFromMemory(part.size(), part.data(), 0)) << cut;
    EXPECT_STREQ(img.image.errorMessage, "Image decoding failed");
  }
  Bytes corrupt = file;
  corrupt[45] ^= 0xFF;  // inside the zlib stream
  OwnedImage img;
  EXPECT_FALSE(img.image.loadFromMemory(corrupt.size(), corrupt.data(), 0));
}

TEST(Png, HeadersAskingForMoreThanTheDataCanHoldAreRefused) {
  // A 16384 x 16384 RGBA header over a few bytes of data: refused before any pixel buffer.
  OwnedImage src = makeImage(PixelType::rgba8, 2, 2, 5);
  Bytes file = writePng(src.image);
  putBE32(file, 16, 16384);
  putBE32(file, 20, 16384);
  OwnedImage img;
  EXPECT_FALSE(img.image.loadFromMemory(file.size(), file.data(), 0));
  EXPECT_STREQ(img.image.errorMessage, "Image decoding failed");

  // The most compressible picture there is still decodes: the bound is deflate's own.
  OwnedImage flat = makeImage(PixelType::l8, 3000, 2000, 6);
  std::memset(flat.image.data, 0, 3000 * 2000);
  const Bytes flatFile = writePng(flat.image, 0, 9);
  EXPECT_GT(3000.0 * 2000.0 / double(flatFile.size()), 900.0);
  OwnedImage decoded;
  ASSERT_TRUE(decoded.image.loadFromMemory(flatFile.size(), flatFile.data(), 0));
  EXPECT_EQ(copyRows(decoded.image), copyRows(flat.image));
}

TEST(Png, SaveWritesTheWholeFileThroughTheStream) {
  OwnedImage src = makeImage(PixelType::la16, 7, 5, 6);
  MemoryStream out;
  out.ownsData = true;
  ASSERT_TRUE(plugins::savePNG(src.image, kMemoryStreamCallbacks, &out, 0, 0x10 | 1));
  OwnedImage loaded;
  ASSERT_TRUE(loaded.image.loadFromMemory(size_t(out.size), out.data, 0));
  EXPECT_EQ(copyRows(loaded.image), copyRows(src.image));
  // The length is the zlib stream plus the fixed chunks.
  const uint32_t idat = uint32_t(out.data[33]) << 24 | uint32_t(out.data[34]) << 16 |
                        uint32_t(out.data[35]) << 8 | out.data[36];
  EXPECT_EQ(out.size, uint64_t(idat) + 57);
  out.release();

  OwnedImage floaty = makeImage(PixelType::rgbf32, 2, 2, 7);
  MemoryStream none;
  none.ownsData = true;
  EXPECT_FALSE(plugins::savePNG(floaty.image, kMemoryStreamCallbacks, &none, 0, 0));
  EXPECT_FALSE(plugins::savePNG(src.image, kMemoryStreamCallbacks, &none, 1, 0));
  none.release();
}

TEST(Png, AdaptiveFilterPicksTheSmallestRow) {
  // A horizontal ramp: the Sub filter (1) turns every byte after the first pixel into 1.
  OwnedImage ramp = makeImage(PixelType::l8, 64, 3, 1);
  for (int32_t y = 0; y < 3; ++y) {
    for (int32_t x = 0; x < 64; ++x) ramp.image.data[y * 64 + x] = uint8_t(x * 1 + y * 50);
  }
  const Bytes file = writePng(ramp.image, -1, 0);
  // Level 0 stores the rows: each starts with its filter byte after the zlib and block headers.
  const size_t rows = 33 + 8 + 2 + 5;
  EXPECT_EQ(file[rows], 1);
  EXPECT_EQ(file[rows + 65], 1);
}

}  // namespace
}  // namespace tinct
