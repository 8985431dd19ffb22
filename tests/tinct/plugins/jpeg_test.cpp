// The JPEG loader behind TinctImage::loadFromMemory: flags, texts, densities, detection.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "tinct/codecs/jpeg_builder.h"
#include "tinct/codecs/jpeg_error_cases.h"
#include "tinct/image.h"
#include "tinct/io.h"
#include "tinct/plugins/jpeg.h"

namespace tinct {
namespace {

using jpegtest::Bytes;
using namespace jpegtest;

// An 8 x 8 colour image: mid-grey luma, Cb 0 and Cr 0 differences plus a Cr DC of +64
// (code "1", extra bits 0b1000000 = 64): a reddish flat colour.
Bytes colourImage(const Bytes& beforeFrame = {}) {
  // The scan takes 13 bits, 0000 1100 and 00000, and three padding ones complete the second byte,
  // hence 0x0C 0x07. Whatever is passed as beforeFrame lands straight after SOI, where the density
  // test puts its APP segments.
  return concat({soi(), beforeFrame, dqt(), dht(0x00, {0, 7}), dht(0x10, {0}),
                 sof(0xC0, 8, 8, {{1, 0x11, 0}, {2, 0x11, 0}, {3, 0x11, 0}}),
                 sos({{1, 0x00}, {2, 0x00}, {3, 0x00}}),
                 // Y "0" EOB "0", Cb "0" EOB "0", Cr "1" 1000000 EOB "0", padding
                 {0x0C, 0x07}, eoi()});
}

struct Loaded {
  bool ok;
  TinctImage image;
  std::string error;
};

// A null errorMessage becomes an empty string, because building a std::string from a null pointer
// is undefined. The copy also lets tests compare texts by content, not by pointer.
Loaded load(const Bytes& file, uint32_t flags = 0) {
  Loaded l;
  l.ok = l.image.loadFromMemory(file.size(), file.data(), flags);
  l.error = l.image.errorMessage ? l.image.errorMessage : "";
  return l;
}

// Frees the pixels of a successful load. It goes through allocation, not data, and leaves the
// pointer set, so call it once per image.
void release(Loaded& l) { free(l.image.allocation); }

TEST(JpegLoader, EveryDecoderFailureIsImageDecodingFailed) {
  for (const JpegErrorCase& c : jpegErrorCases()) {
    SCOPED_TRACE(c.name);
    Loaded l = load(c.file);
    EXPECT_FALSE(l.ok);
    EXPECT_EQ(l.image.type, PixelType::none);
    // The first two bytes decide which text is due. A file without FF D8 is not recognised as any
    // format and is reported as unidentified; once the signature matches, every listed failure
    // carries the same decoding text.
    const bool jpegSignature = c.file.size() >= 2 && c.file[0] == 0xFF && c.file[1] == 0xD8;
    EXPECT_EQ(l.error, jpegSignature ? errors::decodingFailed : errors::unidentified);
  }
}

TEST(JpegLoader, DeliversTheRequestedType) {
  // With flags 0 the file's own type comes back, l8 or rgb8. The other rows ask for a change of
  // channels or depth, and greyscale must give l8 with or without noAlpha beside it.
  struct Case {
    const char* name;
    Bytes file;
    uint32_t flags;
    int32_t type;
  } cases[] = {
      {"grey as is", greyImage(), 0, PixelType::l8},
      {"colour as is", colourImage(), 0, PixelType::rgb8},
      {"colour as grey", colourImage(), LoadFlags::greyscale | LoadFlags::noAlpha, PixelType::l8},
      {"colour as grey, conversion's way", colourImage(), LoadFlags::greyscale, PixelType::l8},
      {"grey as RGBA", greyImage(), LoadFlags::rgb | LoadFlags::alpha, PixelType::rgba8},
      {"colour as RGB", colourImage(), LoadFlags::rgb | LoadFlags::noAlpha, PixelType::rgb8},
      {"colour as 16-bit", colourImage(), LoadFlags::sixteenBit, PixelType::rgb16},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    Loaded l = load(c.file, c.flags);
    // ASSERT leaves the test on a failed load, so the size checks and the release below run only
    // on a decoded image.
    ASSERT_TRUE(l.ok) << l.error;
    EXPECT_EQ(l.image.type, c.type);
    EXPECT_EQ(l.image.width, 8);
    EXPECT_EQ(l.image.height, 8);
    release(l);
  }
}

TEST(JpegLoader, ColourValues) {
  Loaded rgb = load(colourImage(), LoadFlags::rgb | LoadFlags::noAlpha);
  Loaded luma = load(colourImage(), LoadFlags::greyscale | LoadFlags::noAlpha);
  Loaded grey = load(greyImage(), LoadFlags::rgb | LoadFlags::alpha);
  ASSERT_TRUE(rgb.ok && luma.ok && grey.ok);
  // Cr DC 64 -> Cr sample 136: R = 128 + 11, G = 128 - 6 (JFIF, 16.16 fixed point), B = 128.
  const uint8_t* p = rgb.image.data;
  EXPECT_EQ(p[0], 139);
  EXPECT_EQ(p[1], 122);
  EXPECT_EQ(p[2], 128);
  // The weights add up to 65536 and 32768 rounds to nearest: (2723705 + 4693340 + 956288 + 32768)
  // >> 16 is 128.
  EXPECT_EQ(luma.image.data[0], (19595 * 139 + 38470 * 122 + 7471 * 128 + 32768) >> 16);
  // Grey is copied into all three colour channels and the added alpha is opaque.
  const uint8_t expectedGrey[4] = {128, 128, 128, 255};
  EXPECT_EQ(0, memcmp(grey.image.data, expectedGrey, 4));
  release(rgb);
  release(luma);
  release(grey);
}

TEST(JpegLoader, ConflictingFlagsAreRefusedBeforeReading) {
  for (uint32_t flags : {LoadFlags::alpha | LoadFlags::noAlpha, LoadFlags::greyscale | LoadFlags::rgb,
                         LoadFlags::eightBit | LoadFlags::float32,
                         LoadFlags::premultiplied | LoadFlags::straightAlpha}) {
    // Not even a decodable stream: the flags fail first.
    Loaded l = load({0xFF, 0xD8, 0x00}, flags);
    EXPECT_FALSE(l.ok);
    EXPECT_EQ(l.error, errors::invalidFlags);
  }
}

TEST(JpegLoader, Densities) {
  // Units 0 means the two densities, 3 across and 2 down, give only a ratio: 3 / 2 is the 1.5
  // expected below, and dpi is -1 for want of a unit.
  const Bytes jfifUnits0 = segment(0xE0, {'J', 'F', 'I', 'F', 0, 1, 2, 0, 0, 3, 0, 2, 0, 0});
  Loaded none = load(greyImage());
  Loaded aspectOnly = load(greyImage(jfifUnits0));
  Loaded skybox = load(colourImage(concat({segment(0xE0, {'J', 'F', 'I', 'F', 0, 1, 1, 1, 0, 72,
                                                          0, 72, 0, 0}),
                                           segment(0xE1, exifBlock(true, 72, 1, 72, 1, 2))})));
  ASSERT_TRUE(none.ok && aspectOnly.ok && skybox.ok);
  // Without a density segment both values are NaN, distinct from the -1 used when a segment names
  // no unit. NaN compares unequal even to itself, so isnan is needed here.
  EXPECT_TRUE(std::isnan(none.image.dpi));
  EXPECT_TRUE(std::isnan(none.image.pixelAspectRatio));
  EXPECT_EQ(aspectOnly.image.dpi, -1.0f);
  EXPECT_EQ(aspectOnly.image.pixelAspectRatio, 1.5f);
  EXPECT_EQ(skybox.image.dpi, 72.0f);
  EXPECT_EQ(skybox.image.pixelAspectRatio, 1.0f);
  release(none);
  release(aspectOnly);
  release(skybox);
}

TEST(JpegLoader, FileCutShortStillLoads) {
  Bytes file = greyImage();
  file.resize(file.size() - 3);  // entropy byte and EOI gone
  Loaded l = load(file);
  // Data that ends inside the scan is tolerated. Only success is checked, since nothing here fixes
  // what the missing pixels should hold.
  ASSERT_TRUE(l.ok) << l.error;
  release(l);
}

TEST(JpegLoader, DetectionLeavesThePositionAlone) {
  const Bytes jpeg = {0xFF, 0xD8, 0x12}, one = {0xFF}, other = {0xFF, 0xD9};
  for (const auto& [bytes, expected] :
       {std::pair{jpeg, true}, std::pair{one, false}, std::pair{other, false}}) {
    // The stream only borrows the bytes. They stay valid because the list in the loop header lives
    // until the loop ends.
    MemoryStream s = MemoryStream::borrow(bytes.data(), bytes.size());
    EXPECT_EQ(plugins::detectJpeg(kMemoryStreamCallbacks, &s), expected);
    // Detection has to restore the position, so that whatever reads the stream next still finds
    // the signature at the start. That holds for the one-byte stream too, where the second
    // signature byte is missing.
    EXPECT_EQ(s.position, 0u);
  }
}

}  // namespace
}  // namespace tinct
