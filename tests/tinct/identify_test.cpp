/*
 * Checks how a file's format is recognised from its first bytes, and how a load is refused.
 * Probing must leave the stream at its start whether or not a format is found, since later probes
 * read from there. A refused load reports one of two texts, for unknown data or for a known format
 * that cannot be decoded, and drops the pixels held before.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tinct/image.h"
#include "tinct/io.h"
#include "tinct/plugin.h"

namespace tinct {
namespace {

using Bytes = std::vector<uint8_t>;

// Builds the 14-byte file header and the little-endian size of the header that follows, 18 bytes
// in all, which is enough for recognition.
Bytes bmp(uint32_t headerSize) {
  Bytes b = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(headerSize >> (8 * i)));
  return b;
}

int32_t identify(const Bytes& bytes, uint64_t* positionAfter = nullptr) {
  MemoryStream s = MemoryStream::borrow(bytes.data(), bytes.size());
  const int32_t format = identifyFormat(kMemoryStreamCallbacks, &s);
  if (positionAfter) *positionAfter = s.position;
  return format;
}

TEST(IdentifyFormat, Signatures) {
  struct Case {
    Bytes bytes;
    int32_t format;
  };
  // BMP needs more than its two letters, as header size 41 is refused. In the case of B, M, 0xA5
  // the failed BMP probe must rewind: if the stream stayed at offset 2, the next byte would pass
  // for the SQZ signature.
  const Case cases[] = {
      {{0xFF, 0xD8, 0xFF}, ImageFormat::jpeg},
      {{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, ImageFormat::png},
      {{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A}, -1},
      {{'q', 'o', 'i', 'f'}, ImageFormat::qoi},
      {{'q', 'o', 'i', 'x', 0}, ImageFormat::qoix},
      {{'D', 'D', 'S', ' '}, ImageFormat::dds},
      {{'G', 'I', 'F', '8', '7', 'a'}, ImageFormat::gif},
      {{'G', 'I', 'F', '8', '9', 'a'}, ImageFormat::gif},
      {{'G', 'I', 'F', '8', '8', 'a'}, -1},
      {bmp(40), ImageFormat::bmp},
      {bmp(124), ImageFormat::bmp},
      {bmp(41), -1},
      {{0xFF, 0x0A}, ImageFormat::jpegXL},
      {{0xA5}, ImageFormat::sqz},
      {{'B', 'M', 0xA5}, -1},
      // A TGA header (uncompressed true colour) is not recognised.
      {{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 32, 8}, -1},
      {{}, -1},
  };
  for (const Case& c : cases) {
    // Starts at a value no probe would leave, so that 0 proves the position was really reported.
    uint64_t position = 99;
    EXPECT_EQ(identify(c.bytes, &position), c.format) << c.bytes.size();
    EXPECT_EQ(position, 0u);
  }
}

TEST(IdentifyFormat, ShortBmpLeavesThePositionForLaterProbes) {
  // "BM" then fewer than 12 bytes: not BMP; the following probes see the first byte again.
  Bytes b = {'B', 'M', 1, 2, 3};
  uint64_t position = 99;
  EXPECT_EQ(identify(b, &position), -1);
  EXPECT_EQ(position, 0u);
}

TEST(LoadFromMemory, RefusalTexts) {
  struct Case {
    Bytes bytes;
    const char* text;
  };
  const Case cases[] = {
      {{}, "Unidentified image format"},
      {{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 32, 8}, "Unidentified image format"},
      {{'D', 'D', 'S', ' ', 0}, "Cannot decode this image format in this build"},
      {{'G', 'I', 'F', '8', '9', 'a'}, "Cannot decode this image format in this build"},
      {bmp(40), "Cannot decode this image format in this build"},
      {{0xFF, 0x0A, 0}, "Cannot decode this image format in this build"},
  };
  for (const Case& c : cases) {
    TinctImage image;
    // A marker that shows whether a refusal changes fields other than the type, the pixels and the
    // message.
    image.width = 7;
    EXPECT_FALSE(image.loadFromMemory(c.bytes.size(), c.bytes.data(), 0));
    EXPECT_STREQ(image.errorMessage, c.text);
    EXPECT_EQ(image.type, PixelType::none);
    EXPECT_EQ(image.data, nullptr);
    EXPECT_EQ(image.width, 7);  // untouched by a refusal
  }
}

TEST(LoadFromMemory, FreesThePreviousPixels) {
  TinctImage image;
  image.allocation = std::malloc(64);  // a leak here would show under the leak checker
  image.data = static_cast<uint8_t*>(image.allocation);
  image.type = PixelType::l8;
  // Recognised but not decodable here, so the load fails after the old pixels have been let go.
  const Bytes gif = {'G', 'I', 'F', '8', '7', 'a'};
  EXPECT_FALSE(image.loadFromMemory(gif.size(), gif.data(), 0));
  // The pointer has to be cleared along with the free, or a later release would free the block
  // twice.
  EXPECT_EQ(image.allocation, nullptr);
  EXPECT_EQ(image.data, nullptr);
}

}  // namespace
}  // namespace tinct
