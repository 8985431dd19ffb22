/*
 * Checks the image loader's QOI support against the stock qoi.h codec. Synthetic pictures are
 * encoded by the reference encoder; the bytes, whole or cut short, then go both to the reference
 * decoder and to loadFromMemory, and the two outputs must agree byte for byte. Expected pixels
 * come from the reference decoder and not from the source picture, so cut files can be compared
 * too. Damaged headers and conflicting flags must instead fail with a fixed error text.
 */
#include <gtest/gtest.h>

#include <qoi.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "tinct/image.h"
#include "tinct_test_util.h"

namespace tinct {
namespace {

using Bytes = std::vector<uint8_t>;

// Pictures with runs, small steps, repeats and noise, so that every QOI operation occurs.
Bytes picture(uint32_t w, uint32_t h, int channels, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes px(size_t(w) * h * size_t(channels));
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* p = &px[(size_t(y) * w + x) * size_t(channels)];
      // Blocks of 16 columns by 5 rows cycle through the four kinds, so one row of 71 pixels or
      // one column of 50 still meets them all: x / 16 reaches 4 and y / 5 reaches 9.
      const uint32_t kind = (x / 16 + y / 5) % 4;
      for (int c = 0; c < channels; ++c) {
        uint8_t v;
        if (kind == 0) v = uint8_t(60 + c);
        else if (kind == 1) v = uint8_t(x * (c + 1) + y);
        else if (kind == 2) v = uint8_t((x % 3) * 70 + c * 5);
        else v = uint8_t(rng());
        p[c] = v;
      }
      // Overwrites the alpha the loop just wrote: 175 in every fifth column and 255 elsewhere,
      // while noise blocks keep their random alpha.
      if (channels == 4 && kind != 3) p[3] = uint8_t(255 - (x % 5 == 0 ? 80 : 0));
    }
  }
  return px;
}

Bytes encodeReference(const Bytes& px, uint32_t w, uint32_t h, int channels) {
  qoi_desc d{w, h, uint8_t(channels), 0};
  int length = 0;
  // qoi_encode returns a malloc'ed buffer and puts its size in length; the bytes are copied out so
  // that the buffer can be freed here.
  void* data = qoi_encode(px.data(), &d, &length);
  Bytes file(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + length);
  std::free(data);
  return file;
}

Bytes decodeReference(const Bytes& file, int channels, qoi_desc* d) {
  void* px = qoi_decode(file.data(), int(file.size()), d, channels);
  if (!px) return {};
  // With channels 0 qoi_decode takes the count from the header, so the size must then come from
  // the descriptor.
  const size_t n = size_t(d->width) * d->height * size_t(channels ? channels : d->channels);
  Bytes out(static_cast<uint8_t*>(px), static_cast<uint8_t*>(px) + n);
  std::free(px);
  return out;
}

TEST(Qoi, MatchesTheReferenceDecoderUnderTheEditorsFlags) {
  struct Size {
    uint32_t w, h;
  };
  const Size sizes[] = {{1, 1}, {1, 50}, {71, 1}, {97, 43}};
  uint32_t seed = 0;
  for (int channels : {3, 4}) {
    for (const Size& s : sizes) {
      const Bytes file = encodeReference(picture(s.w, s.h, channels, ++seed), s.w, s.h, channels);
      // The file whole, and cut short (the decoders then repeat the last pixel).
      for (size_t length : {file.size(), file.size() - 5, file.size() * 2 / 3}) {
        // Fourteen header bytes and the 8-byte end marker make 22, and qoi_decode refuses less.
        // The 1x1 three-channel file has 14 + 4 + 8 = 26 bytes, so its cut to 21 is skipped.
        if (length < 22) continue;
        const Bytes part(file.begin(), file.begin() + long(length));
        qoi_desc d;
        const Bytes rgba = decodeReference(part, 4, &d);
        const Bytes rgb = decodeReference(part, 3, &d);
        ASSERT_FALSE(rgba.empty());

        OwnedImage colour;
        ASSERT_TRUE(colour.image.loadFromMemory(part.size(), part.data(), 0x21A0C00));
        EXPECT_EQ(colour.image.type, PixelType::rgba8);
        EXPECT_EQ(colour.image.pitch, int32_t(s.w * 4));
        EXPECT_EQ(copyRows(colour.image), rgba);

        // Grey for an alpha image is the red channel, through the 8-bit path.
        OwnedImage grey;
        ASSERT_TRUE(grey.image.loadFromMemory(part.size(), part.data(), 0x2150C00));
        Bytes red(size_t(s.w) * s.h);
        for (size_t i = 0; i < red.size(); ++i) red[i] = rgba[4 * i];
        EXPECT_EQ(copyRows(grey.image), red);

        OwnedImage noAlpha;
        ASSERT_TRUE(noAlpha.image.loadFromMemory(part.size(), part.data(), 0x40000));
        EXPECT_EQ(noAlpha.image.type, PixelType::rgb8);
        EXPECT_EQ(copyRows(noAlpha.image), rgb);

        OwnedImage native;
        ASSERT_TRUE(native.image.loadFromMemory(part.size(), part.data(), 0));
        EXPECT_EQ(native.image.type, channels == 3 ? PixelType::rgb8 : PixelType::rgba8);
        EXPECT_EQ(copyRows(native.image), channels == 3 ? rgb : rgba);
        EXPECT_EQ(native.image.pixelAspectRatio, -1.0f);
        EXPECT_EQ(native.image.dpi, -1.0f);
      }
    }
  }
}

TEST(Qoi, RequestedChannelsShapeTheDecode) {
  const Bytes file = encodeReference(picture(5, 3, 4, 9), 5, 3, 4);
  OwnedImage img;
  ASSERT_TRUE(img.image.loadFromMemory(file.size(), file.data(), LoadFlags::rgb | LoadFlags::noAlpha));
  EXPECT_EQ(img.image.type, PixelType::rgb8);
  EXPECT_EQ(img.image.pitch, 15);
}

TEST(Qoi, Refusals) {
  const Bytes file = encodeReference(picture(4, 4, 3, 2), 4, 4, 3);
  // Works on a copy, so each patched case differs from the valid file in one byte. Width is stored
  // big-endian from offset 4 and height from 8; clearing byte 7 of width 4 thus gives width 0.
  auto patched = [&](size_t at, uint8_t v) {
    Bytes f = file;
    f[at] = v;
    return f;
  };
  struct Case {
    Bytes bytes;
    const char* text;
  };
  Bytes big = file;  // width 16,777,217, height 1: a valid header beyond the library's limit
  big[4] = 1, big[5] = 0, big[6] = 0, big[7] = 1, big[8] = 0, big[9] = 0, big[10] = 0, big[11] = 1;
  // 21 bytes is one less than the header and end marker need.
  const Case cases[] = {
      {Bytes(file.begin(), file.begin() + 21), "Image decoding failed"},
      {patched(12, 2), "Image decoding failed"},  // channels
      {patched(13, 2), "Image decoding failed"},  // colour space
      {patched(7, 0), "Image decoding failed"},   // width 0
      {big, "Can't have an image that exceeds Tinct size limitations"},
  };
  for (const Case& c : cases) {
    OwnedImage img;
    EXPECT_FALSE(img.image.loadFromMemory(c.bytes.size(), c.bytes.data(), 0));
    EXPECT_STREQ(img.image.errorMessage, c.text);
  }
  OwnedImage conflict;
  EXPECT_FALSE(conflict.image.loadFromMemory(file.size(), file.data(), LoadFlags::greyscale | LoadFlags::rgb));
  EXPECT_STREQ(conflict.image.errorMessage, "Invalid image decoding flags");
}

}  // namespace
}  // namespace tinct
