/*
 * Encodes generated pictures to SQZ in memory and loads them back through
 * TinctImage::loadFromMemory, comparing type, geometry and pixels. The same encoded streams are
 * then cut short or altered to pin down which damage still loads and which error text the rest
 * produces. The format detector is checked separately on a borrowed stream.
 */
#include "tinct/plugins/sqz.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tinct/codecs/sqz_test_image.h"
#include "sqz_encoder.h"
#include "tinct/image.h"
#include "tinct/io.h"
#include "tinct/tinct_test_util.h"

namespace tinct {
namespace {

using encode::SqzEncodeOptions;
using Bytes = std::vector<uint8_t>;

// Rows are passed tightly packed, with a pitch of w * channels. An encoding failure is recorded by
// EXPECT without stopping, so the caller goes on with whatever stream was produced.
Bytes encode(const Bytes& pixels, uint64_t w, uint64_t h, SqzEncodeOptions options) {
  vexel::Vec<uint8_t> stream;
  const uint64_t channels = options.colourMode == codecs::kSqzGrey ? 1 : 3;
  EXPECT_EQ(encode::encodeSQZ(pixels.data(), w, h, w * channels, options, stream), encode::kSqzEncoded);
  return Bytes(stream.begin(), stream.end());
}

TEST(SqzLoader, GreyAndColourStreamsLoadWithTheirNativeTypes) {
  struct Case {
    uint32_t mode;
    int32_t type;
    int channels;
  };
  for (Case c : {Case{codecs::kSqzGrey, PixelType::l8, 1}, Case{codecs::kSqzYCoCgR, PixelType::rgb8, 3}}) {
    const Bytes pixels = codecs::testing::makePicture(37, 21, c.channels);
    const Bytes stream = encode(pixels, 37, 21, {c.mode, 1, 2, true});
    OwnedImage owned;
    TinctImage& image = owned.image;
    ASSERT_TRUE(image.loadFromMemory(stream.size(), stream.data(), 0)) << image.errorMessage;
    EXPECT_EQ(image.errorMessage, nullptr);
    EXPECT_EQ(image.type, c.type);
    EXPECT_EQ(image.width, 37);
    EXPECT_EQ(image.height, 21);
    EXPECT_EQ(image.layers, 1);
    // Rows carry no padding, 37 bytes for grey and 111 for colour, which is what lets one memcmp
    // below cover the whole picture. The match must be exact, so these encoder options have to be
    // lossless.
    EXPECT_EQ(image.pitch, 37 * c.channels);
    EXPECT_EQ(image.pixelAspectRatio, -1.0f);
    EXPECT_EQ(image.dpi, -1.0f);
    EXPECT_EQ(std::memcmp(image.data, pixels.data(), pixels.size()), 0);
  }
}

TEST(SqzLoader, FlagsConvertAfterDecodingAndConflictsFailThere) {
  const Bytes pixels = codecs::testing::makePicture(16, 16, 3);
  const Bytes stream = encode(pixels, 16, 16, {codecs::kSqzYCoCgR, 0, 1, false});
  OwnedImage grey;
  ASSERT_TRUE(grey.image.loadFromMemory(stream.size(), stream.data(), LoadFlags::greyscale));
  EXPECT_EQ(grey.image.type, PixelType::l8);
  OwnedImage conflict;
  EXPECT_FALSE(conflict.image.loadFromMemory(stream.size(), stream.data(), LoadFlags::greyscale | LoadFlags::rgb));
  // Contradictory flags surface here as a failed conversion, not as invalid flags: the stream
  // itself is sound. The failed image must end up with type none.
  EXPECT_STREQ(conflict.image.errorMessage, errors::unsupportedConversion);
  EXPECT_EQ(conflict.image.type, PixelType::none);
}

TEST(SqzLoader, TruncatedStreamsLoadAndBrokenOnesGiveTheFixedTexts) {
  const Bytes pixels = codecs::testing::makePicture(24, 16, 1);
  const Bytes stream = encode(pixels, 24, 16, {codecs::kSqzGrey, 2, 1, false});
  // The header takes 6 bytes, so 7 is the shortest prefix with any payload, and it must already
  // load. The 6-byte prefix in the cases below is an error.
  for (size_t length : {size_t(7), stream.size() / 3, stream.size() - 1}) {
    OwnedImage owned;
    EXPECT_TRUE(owned.image.loadFromMemory(length, stream.data(), 0)) << length;
  }
  Bytes unsupported = stream;
  // Bytes 3 and 4 hold the height less one, high byte first, so 0 and 6 mean 7. In the same way FF
  // FE in the last case below stands for 65535.
  unsupported[3] = 0;
  unsupported[4] = 6;  // height 7
  struct Case {
    Bytes bytes;
    const char* text;
  };
  const Case cases[] = {
      {Bytes(stream.begin(), stream.begin() + 6), errors::io},  // header without payload
      {Bytes{0xA5, 0x12}, errors::io},                          // cut inside the header
      {unsupported, errors::io},
      // 65535 x 65535 x 3 in seven bytes: refused before any allocation.
      {Bytes{0xA5, 0xFF, 0xFE, 0xFF, 0xFE, 0x78, 0x00}, errors::outOfMemory},
  };
  for (const Case& c : cases) {
    OwnedImage owned;
    EXPECT_FALSE(owned.image.loadFromMemory(c.bytes.size(), c.bytes.data(), 0));
    EXPECT_STREQ(owned.image.errorMessage, c.text);
    EXPECT_EQ(owned.image.type, PixelType::none);
  }
}

TEST(SqzLoader, DetectorLooksAtOneByteAndLeavesThePosition) {
  const Bytes yes = {0xA5, 1, 2}, no = {0xA4}, empty = {};
  for (const Bytes* b : {&yes, &no, &empty}) {
    MemoryStream s = MemoryStream::borrow(b->data(), b->size());
    // Only the address of yes is expected to match, so the empty stream must be turned down as
    // well as the wrong first byte. The two bytes after 0xA5 do not form a complete header, yet
    // detection succeeds.
    EXPECT_EQ(plugins::detectSQZ(kMemoryStreamCallbacks, &s), b == &yes);
    EXPECT_EQ(s.position, 0u);
  }
}

}  // namespace
}  // namespace tinct
