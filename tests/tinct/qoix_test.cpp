/*
 * Tests loading of QOIX files with 8-bit and 10-bit samples, through the public image loader and,
 * in one test, through the codings directly. The round trips make a picture with patchwork, encode
 * it with the test encoder, load the file and compare the rows with the source, widened to 16 bits
 * when samples have 10. Other tests put hand-written coded bytes behind a generated header, or
 * change bytes of a valid file, to pin down bit patterns and refusals. Header fields are addressed
 * by fixed offsets, so a change to the format has to be followed here.
 */
#include <gtest/gtest.h>

#include <lz4.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "qoix_encoder.h"
#include "tinct/codecs/qoi10b.h"
#include "tinct/codecs/qoi2avg.h"
#include "tinct/codecs/qoiplane.h"
#include "tinct/image.h"
#include "tinct_test_util.h"

namespace tinct {
namespace {

using Bytes = std::vector<uint8_t>;
using encode::QoixOptions;

// Keeps the image together with the loader's result, so that a test can still read errorMessage
// and type after a failed load.
struct Loaded {
  OwnedImage owned;
  bool ok = false;
  TinctImage& operator*() { return owned.image; }
  TinctImage* operator->() { return &owned.image; }
};

Loaded load(const Bytes& file, uint32_t flags = 0) {
  Loaded l;
  l.ok = l.owned.image.loadFromMemory(file.size(), file.data(), flags);
  return l;
}

// Flat areas, gradients, a small palette, noise and alpha steps: every operation appears.
template <typename Sample>
std::vector<Sample> patchwork(uint32_t w, uint32_t h, int ch, int maxValue, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<Sample> s(size_t(w) * h * size_t(ch));
  const int palette[4][4] = {{10, 200, 30, 255}, {90, 90, 90, 128}, {250, 5, 120, 0}, {1, 2, 3, 4}};
  // 1 for 8-bit samples and 1023 / 255 = 4 for 10-bit ones, so the brightest palette entry becomes
  // 255 * 4 = 1020 and stays within range.
  const int scale = maxValue / 255;
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      Sample* p = &s[(size_t(y) * w + x) * size_t(ch)];
      // The last rows are flat, so the image ends in a run.
      const uint32_t band = h > 8 && y >= h - 2 ? 0 : (y / 4 + x / 64) % 6;
      int v[4];
      switch (band) {
        case 0:  // flat: runs
          v[0] = v[1] = v[2] = 77 * scale, v[3] = maxValue;
          break;
        case 1:  // smooth gradient: small differences
          v[0] = int(x + y) % (maxValue + 1), v[1] = int(2 * x + y) % (maxValue + 1),
          v[2] = int(x + 3 * y) % (maxValue + 1), v[3] = maxValue - int(x % 3);
          break;
        case 2: {  // palette: index hits
          const int* c = palette[(x / 3 + y) % 4];
          for (int i = 0; i < 4; ++i) v[i] = c[i] * scale;
          break;
        }
        case 3:  // noise: literals and long differences
          for (int& c : v) c = int(rng() % uint32_t(maxValue + 1));
          break;
        case 4:  // grey noise with alpha steps
          v[0] = v[1] = v[2] = int(rng() % uint32_t(maxValue + 1));
          v[3] = int(x % 16) * 9 * scale;
          break;
        default:  // moderate steps
          v[0] = int(x * 5 % 97) * scale, v[1] = int(x * 5 % 97 + (x & 7)) * scale,
          v[2] = int(y * 7 % 61) * scale, v[3] = maxValue - int((x / 8) % 2) * 40 * scale;
          break;
      }
      if (ch <= 2) {
        p[0] = Sample(v[1]);
        if (ch == 2) p[1] = Sample(v[3]);
      } else {
        for (int i = 0; i < ch; ++i) p[i] = Sample(v[i]);
      }
    }
  }
  return s;
}

// Repeats the top four of the ten bits at the bottom, so 0 stays 0 and 1023 becomes 65472 | 63 =
// 65535. The input must be below 1024.
uint16_t widen10(uint16_t v) { return uint16_t(v << 6 | v >> 4); }

int32_t expectedType(int channels, int depth, int alphaMode) {
  static const int32_t eight[4] = {PixelType::l8, PixelType::la8, PixelType::rgb8, PixelType::rgba8};
  static const int32_t ten[4] = {PixelType::l16, PixelType::la16, PixelType::rgb16, PixelType::rgba16};
  int32_t t = depth == 8 ? eight[channels - 1] : ten[channels - 1];
  // The premultiplied types lie three places after their plain ones, because each layout has an
  // 8-bit, a 16-bit and a float type. One and three channels have no alpha, so the mode leaves
  // their type alone.
  if (alphaMode == 2 && (channels == 2 || channels == 4)) t += 3;
  return t;
}

void expectRoundTrip(uint32_t w, uint32_t h, QoixOptions o, uint32_t seed) {
  SCOPED_TRACE(testing::Message() << w << "x" << h << " ch " << o.channels << " depth "
                                  << o.bitDepth << " alpha " << o.alphaMode << " lz4 " << o.lz4);
  Bytes file;
  Bytes expected;
  if (o.bitDepth == 8) {
    const std::vector<uint8_t> s = patchwork<uint8_t>(w, h, o.channels, 255, seed);
    file = encode::encodeQoix(s.data(), w, h, o);
    expected = s;
  } else {
    const std::vector<uint16_t> s = patchwork<uint16_t>(w, h, o.channels, 1023, seed);
    file = encode::encodeQoix(s.data(), w, h, o);
    expected.resize(s.size() * 2);
    for (size_t i = 0; i < s.size(); ++i) {
      const uint16_t v = widen10(s[i]);
      std::memcpy(&expected[2 * i], &v, 2);
    }
  }
  // A failed ASSERT leaves only this helper, so the caller's loops still go on to the next
  // combination; the trace above says which one failed.
  ASSERT_FALSE(file.empty());
  Loaded img = load(file);
  ASSERT_TRUE(img.ok) << img->errorMessage;
  EXPECT_EQ(img->type, expectedType(o.channels, o.bitDepth, o.alphaMode));
  EXPECT_EQ(img->width, int32_t(w));
  EXPECT_EQ(img->height, int32_t(h));
  EXPECT_EQ(img->pitch, int32_t(w) * o.channels * (o.bitDepth == 8 ? 1 : 2));
  EXPECT_EQ(img->pixelAspectRatio, -1.0f);
  EXPECT_EQ(img->dpi, -1.0f);
  EXPECT_TRUE(copyRows(*img) == expected);
}

TEST(Qoix, RoundTripsEveryChannelCountDepthAndCompression) {
  const uint32_t sizes[][2] = {{1, 1}, {1, 37}, {53, 1}, {67, 29}};
  uint32_t seed = 1;
  for (int depth : {8, 10}) {
    for (int ch = 1; ch <= 4; ++ch) {
      for (bool lz4 : {false, true}) {
        for (int alphaMode = 0; alphaMode <= 2; ++alphaMode) {
          if (depth == 8 && ch <= 2 && alphaMode == 2) continue;  // refused, below
          for (const auto& s : sizes) {
            QoixOptions o;
            o.channels = ch, o.bitDepth = depth, o.lz4 = lz4, o.alphaMode = alphaMode;
            // The seed moves on each time, so each of the 176 round trips has its own.
            expectRoundTrip(s[0], s[1], o, seed++);
          }
        }
      }
    }
  }
}

TEST(Qoix, RoundTripsAtTheEditorsMapSize) {
  const int channels[] = {3, 4, 1};
  const int depths[] = {8, 8, 10};
  for (int i = 0; i < 3; ++i) {
    QoixOptions o;
    o.channels = channels[i], o.bitDepth = depths[i], o.lz4 = true;
    expectRoundTrip(1648, 1168, o, 99);
  }
}

TEST(Qoix, EveryOperationIsExercised) {
  struct Case {
    int channels, depth;
    std::vector<std::string> ops;
  };
  // The lists hold the encoder's own names for its operations. runToEnd can occur because
  // patchwork ends the picture with two flat rows.
  const Case cases[] = {
      {4, 8, {"diff1", "index", "diff2", "diff3", "alpha", "run", "longRun", "grey", "rgb", "rgba"}},
      {2, 8, {"diff1", "diff2", "literal", "alpha", "literalAlpha", "run", "longRun", "runToEnd"}},
      {4, 10, {"diff1", "diff2", "diff3", "diff4", "alpha5", "alpha8", "run", "longRun", "grey",
               "literal", "literalAlpha"}},
      {2, 10, {"diff1", "diff3", "diff4", "alpha5", "alpha8", "run", "longRun", "literal",
               "literalAlpha"}},
  };
  for (const Case& c : cases) {
    QoixOptions o;
    o.channels = c.channels, o.bitDepth = c.depth;
    encode::QoixOpCounts counts;
    const uint32_t w = 300, h = 64;
    if (c.depth == 8) {
      const auto s = patchwork<uint8_t>(w, h, c.channels, 255, 5);
      encode::encodeQoix(s.data(), w, h, o, &counts);
    } else {
      const auto s = patchwork<uint16_t>(w, h, c.channels, 1023, 5);
      encode::encodeQoix(s.data(), w, h, o, &counts);
    }
    for (const std::string& op : c.ops) EXPECT_GT(counts[op], 0u) << c.channels << "/" << c.depth << " " << op;
    // Same size, options and seed as the encoding just counted, so the decoder meets those very
    // operations. The seed 5 must stay the same in all three places.
    expectRoundTrip(w, h, o, 5);
  }
}

// The codings also write channel counts other than the header's, which the container never
// asks for: V; V, A; R, G, B; R, G, B, A, with R = G = B = V for grey.
TEST(Qoix, CodingsWriteEveryChannelCount) {
  struct Case {
    int headerChannels, depth, channels;
  };
  std::vector<Case> cases;
  for (int hc = 1; hc <= 4; ++hc) {
    for (int ch = 1; ch <= 4; ++ch) {
      cases.push_back({hc, 10, ch});
      // The 8-bit codings split by channel count, one for 1 and 2 and one for 3 and 4, so only
      // pairings within a group are made: 8 of them, beside 16 at 10 bits.
      if ((hc <= 2) == (ch <= 2)) cases.push_back({hc, 8, ch});
    }
  }
  const uint32_t w = 131, h = 23;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "header " << c.headerChannels << " depth " << c.depth
                                    << " out " << c.channels);
    const int maxValue = c.depth == 8 ? 255 : 1023;
    const auto s = patchwork<uint16_t>(w, h, c.headerChannels, maxValue, 17);
    QoixOptions o;
    o.channels = c.headerChannels, o.bitDepth = c.depth;
    Bytes file;
    if (c.depth == 8) {
      const std::vector<uint8_t> narrow(s.begin(), s.end());
      file = encode::encodeQoix(narrow.data(), w, h, o);
    } else {
      file = encode::encodeQoix(s.data(), w, h, o);
    }
    std::vector<uint16_t> expected;
    for (size_t i = 0; i < size_t(w) * h; ++i) {
      const uint16_t* p = &s[i * size_t(c.headerChannels)];
      const bool grey = c.headerChannels <= 2;
      const uint16_t r = p[0], g = grey ? p[0] : p[1], b = grey ? p[0] : p[2];
      const uint16_t a = c.headerChannels == 2 ? p[1] : c.headerChannels == 4 ? p[3] : uint16_t(maxValue);
      // One row for each output count. A missing alpha is opaque, and grey fills all three
      // colours: header 2 to output 4 gives V, V, V, A, and header 4 to output 2 gives R, A. The
      // zero-filled ends of the short rows are not read, as k stays below the output count.
      const uint16_t all[4][4] = {{r}, {r, a}, {r, g, b}, {r, g, b, a}};
      for (int k = 0; k < c.channels; ++k) {
        const uint16_t v = all[c.channels - 1][k];
        expected.push_back(c.depth == 8 ? v : widen10(v));
      }
    }
    codecs::QoixDescriptor d;
    // At 8 bits the decoder is chosen by the output count, not the header's. The block it returns
    // belongs to the caller, who releases it with free.
    uint8_t* block = c.depth == 10 ? codecs::decodeQoi10b(file.data(), file.size(), &d, c.channels, DecodeBudget())
                     : c.channels >= 3 ? codecs::decodeQoi2avg(file.data(), file.size(), &d, c.channels, DecodeBudget())
                                       : codecs::decodeQoiPlane(file.data(), file.size(), &d, c.channels, DecodeBudget());
    ASSERT_NE(block, nullptr);
    std::vector<uint16_t> got(expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
      if (c.depth == 8) {
        got[i] = block[i];
      } else {
        std::memcpy(&got[i], block + 2 * i, 2);
      }
    }
    std::free(block);
    EXPECT_EQ(d.pitch, int32_t(w) * c.channels * (c.depth == 8 ? 1 : 2));
    EXPECT_TRUE(got == expected);
  }
}

// A raw file around hand-written coded bytes.
Bytes rawFile(uint32_t w, uint32_t h, int ch, int depth, const Bytes& coded, int alphaMode = 0) {
  // Encodes an all-zero picture just to get a header with matching size and options, keeps its 25
  // bytes and puts the given coded bytes in place of the rest, followed by a tail of four 0xFF
  // bytes.
  QoixOptions o;
  o.channels = ch, o.bitDepth = depth, o.alphaMode = alphaMode;
  const std::vector<uint16_t> zero(size_t(w) * h * size_t(ch));
  Bytes file = encode::encodeQoix(zero.data(), w, h, o);
  file.resize(25);
  file.insert(file.end(), coded.begin(), coded.end());
  file.insert(file.end(), {0xFF, 0xFF, 0xFF, 0xFF});
  return file;
}

TEST(Qoix, CodingVectors) {
  // qoi2avg: 0x3F is dg -1, dr = db = +1; 0x40 is dg 0, dr = db = -2.
  Loaded a = load(rawFile(2, 1, 3, 8, {0x3F, 0x40}));
  ASSERT_TRUE(a.ok);
  // From a start of 0, 0, 0 the first byte gives 1, 255, 1, since 0 - 1 wraps to 255; the second
  // leaves green alone and takes red and blue from 1 to 255, as 1 - 2 wraps too.
  EXPECT_EQ(copyRows(*a), (Bytes{1, 255, 1, 255, 255, 255}));
  // qoiplane: unit 15 then F, F repeats every remaining pixel; units 0x3 then 0xC...
  Loaded p = load(rawFile(3, 2, 1, 8, {0x7F, 0xF0}));
  ASSERT_TRUE(p.ok);
  // Two rows of three: the run goes on across the end of the row.
  EXPECT_EQ(copyRows(*p), (Bytes{3, 3, 3, 3, 3, 3}));
  // qoi10b grey: bits 000001 give V = 1; then a run with n = 7, m = 0 (0xF7 then 8 zero bits)
  // covers this pixel and 7 more; 0xFF ends the data.
  // 000001 11110111 00000000 11111111 -> 0x07 0xDC 0x03 0xFC (then ones)
  Loaded t = load(rawFile(10, 1, 1, 10, {0x07, 0xDC, 0x03, 0xFF}));
  ASSERT_TRUE(t.ok);
  std::vector<uint16_t> tenBit(10);
  std::memcpy(tenBit.data(), t->data, 20);
  const uint16_t one = widen10(1);
  // One pixel from the value and eight from the run make nine; the tenth comes from the end
  // operation, which repeats the last pixel. Each is 1 << 6 = 64.
  EXPECT_EQ(tenBit, (std::vector<uint16_t>{one, one, one, one, one, one, one, one, one, one}));
  // The 2-bit prefix form in grey: 10 0011 gives V = 3.
  Loaded g = load(rawFile(1, 1, 1, 10, {0x8F, 0xFF}));
  ASSERT_TRUE(g.ok);
  uint16_t grey;
  std::memcpy(&grey, g->data, 2);
  EXPECT_EQ(grey, widen10(3));
  // 0xFC then 512: the sample 32800.
  // 11111100 1000000000 -> 0xFC 0x80 0x3F (ones follow)
  Loaded w = load(rawFile(1, 1, 3, 10, {0xFC, 0x80, 0x3F}));
  ASSERT_TRUE(w.ok);
  uint16_t rgb[3];
  std::memcpy(rgb, w->data, 6);
  // 512 << 6 is 32768 and 512 >> 4 is 32, so 32800; as a plain number it also checks the widening
  // without widen10.
  EXPECT_EQ(rgb[0], 32800);
  EXPECT_EQ(rgb[2], 32800);
  // The same difference form takes 14 bits in colour: 0 00001 0001 1111 -> G = 1, R = 2, B = 0.
  Loaded c = load(rawFile(1, 1, 3, 10, {0x04, 0x7C}));
  ASSERT_TRUE(c.ok);
  std::memcpy(rgb, c->data, 6);
  // The last two fields count from the green step: 1 + 1 = 2 for red and 1 - 1 = 0 for blue.
  EXPECT_EQ(rgb[0], widen10(2));
  EXPECT_EQ(rgb[1], widen10(1));
  EXPECT_EQ(rgb[2], widen10(0));
}

TEST(Qoix, ThreeChannelsLoadedAsGreyKeepRed) {
  const Bytes rgb = {200, 10, 30, 5, 250, 7};
  QoixOptions o;
  o.channels = 3, o.lz4 = true;
  Loaded img = load(encode::encodeQoix(rgb.data(), 2, 1, o), 0x2150C00);
  ASSERT_TRUE(img.ok);
  EXPECT_EQ(img->type, PixelType::l8);
  // The red samples; an average would make the first pixel (200 + 10 + 30) / 3 = 80.
  EXPECT_EQ(copyRows(*img), (Bytes{200, 5}));
}

Bytes withHeaderByte(Bytes file, size_t offset, uint8_t value) {
  file[offset] = value;
  return file;
}

TEST(Qoix, Refusals) {
  const Bytes pixels(16 * 4, 9);
  QoixOptions o;
  o.channels = 4;
  const Bytes good = encode::encodeQoix(pixels.data(), 4, 4, o);
  // With the unchanged file known to load, a refusal of a patched copy is due to the patch.
  ASSERT_TRUE(load(good).ok);
  o.channels = 2, o.alphaMode = 2;
  const Bytes premultipliedGrey = encode::encodeQoix(pixels.data(), 4, 4, o);
  Bytes boundary = good;
  // width 20000: height 20000 is the first refused.
  boundary[4] = 0, boundary[5] = 0, boundary[6] = 0x4E, boundary[7] = 0x20;
  boundary[8] = 0, boundary[9] = 0, boundary[10] = 0x4E, boundary[11] = 0x20;
  struct Case {
    Bytes file;
    const char* text;
  };
  // A header has 25 bytes, so 24 cuts into it; 28 leaves three bytes behind it, fewer than the
  // four-byte tail.
  const Case cases[] = {
      {withHeaderByte(good, 14, 9), "Image decoding failed"},   // depth
      {withHeaderByte(good, 13, 5), "Image decoding failed"},   // channels
      {withHeaderByte(good, 13, 0), "Image decoding failed"},
      {withHeaderByte(good, 16, 2), "Image decoding failed"},   // compression
      {withHeaderByte(good, 15, 3), "Image decoding failed"},   // alpha mode
      {withHeaderByte(good, 12, 2), "Image decoding failed"},   // colour-space tag
      {withHeaderByte(good, 7, 0), "Image decoding failed"},    // width 0
      {boundary, "Image decoding failed"},
      {premultipliedGrey, "Image decoding failed"},
      {Bytes(good.begin(), good.begin() + 28), "Image decoding failed"},
      {Bytes(good.begin(), good.begin() + 24), "Image decoding failed"},
  };
  for (const Case& c : cases) {
    Loaded img = load(c.file);
    EXPECT_FALSE(img.ok);
    EXPECT_STREQ(img->errorMessage, c.text);
    EXPECT_EQ(img->type, PixelType::none);
  }
  Loaded conflict = load(good, LoadFlags::alpha | LoadFlags::noAlpha);
  EXPECT_STREQ(conflict->errorMessage, "Invalid image decoding flags");
}

TEST(Qoix, OversizedHeadersAreRefusedBeforeAllocating) {
  // Width 16,777,217 with height 1 is a valid header; the library's limit refuses it.
  Bytes file = rawFile(1, 1, 1, 8, {0xF0});
  // Bytes 4 to 7 are the big-endian width, 2^24 + 1; the height stays 1 and the coded data is
  // still that of a single pixel.
  file[4] = 0x01, file[5] = 0x00, file[6] = 0x00, file[7] = 0x01;
  Loaded img = load(file);
  EXPECT_STREQ(img->errorMessage, "Can't have an image that exceeds Tinct size limitations");
  file[16] = 1;  // and when compressed, before the LZ4 buffer
  EXPECT_STREQ(load(file)->errorMessage, "Can't have an image that exceeds Tinct size limitations");
}

TEST(Qoix, Lz4RawSizeIsNotTakenOnTrust) {
  const Bytes pixels(64 * 3, 40);
  QoixOptions o;
  o.channels = 3, o.lz4 = true;
  const Bytes good = encode::encodeQoix(pixels.data(), 8, 8, o);
  ASSERT_TRUE(load(good).ok);
  auto withRawSize = [&](uint32_t raw) {
    Bytes f = good;
    // The raw size is a big-endian number straight after the 25-byte header; the LZ4 block begins
    // at 29.
    f[25] = uint8_t(raw >> 24), f[26] = uint8_t(raw >> 16), f[27] = uint8_t(raw >> 8), f[28] = uint8_t(raw);
    return f;
  };
  const uint32_t block = uint32_t(good.size() - 29);
  // 0x80000010 is negative as a signed 32-bit number, and 0x7FFFFFF0 is near the top of that
  // range. LZ4 yields at most 255 bytes per compressed byte, so block * 255 + 1 cannot be true. 5
  // and 1 try very small claims.
  for (uint32_t raw : {0x80000010u, 0x7FFFFFF0u, block * 255 + 1, 5u, 1u}) {
    EXPECT_STREQ(load(withRawSize(raw))->errorMessage, "Image decoding failed") << raw;
  }
  EXPECT_STREQ(load(Bytes(good.begin(), good.end() - 1))->errorMessage, "Image decoding failed");
}

TEST(Qoix, TruncatedStreamsStayInsideTheData) {
  for (int depth : {8, 10}) {
    for (int ch = 1; ch <= 4; ++ch) {
      QoixOptions o;
      o.channels = ch, o.bitDepth = depth;
      const uint32_t w = 40, h = 12;
      Bytes file;
      if (depth == 8) {
        const auto s = patchwork<uint8_t>(w, h, ch, 255, 3);
        file = encode::encodeQoix(s.data(), w, h, o);
      } else {
        const auto s = patchwork<uint16_t>(w, h, ch, 1023, 3);
        file = encode::encodeQoix(s.data(), w, h, o);
      }
      // 29 is the 25-byte header plus four bytes, the length of the tail; shorter files are
      // covered in Refusals.
      for (size_t cut = 29; cut < file.size(); cut += 3) {
        // An exact-size copy, so that ASan sees any read past the end.
        const Bytes part(file.begin(), file.begin() + long(cut));
        Loaded first = load(part);
        Loaded second = load(part);
        // A cut stream may load or be refused; neither outcome is fixed here. Two loads must
        // agree, though, and could differ if pixels came from memory that was never set.
        ASSERT_EQ(first.ok, second.ok);
        if (first.ok) {
          EXPECT_EQ(copyRows(*first), copyRows(*second)) << cut;
        }
      }
    }
  }
}

TEST(Qoix, AlphaChainsAndTheReservedByteEndCleanly) {
  // An alpha adjustment chain running into the tail, and 0xFF inside the data.
  Loaded chain = load(rawFile(3, 1, 4, 8, {0xFD, 9, 8, 7, 0xE9, 0xE9, 0xE9}));
  ASSERT_TRUE(chain.ok);
  // 0xFD carries just the colour, so the first pixel keeps the starting alpha of 255. The chain
  // gives one pixel of alpha 246, and the last pixel repeats it.
  EXPECT_EQ(copyRows(*chain), (Bytes{9, 8, 7, 255, 9, 8, 7, 246, 9, 8, 7, 246}));
  Loaded reserved = load(rawFile(3, 1, 3, 8, {0xFC, 50, 0xFF, 0x3F}));
  ASSERT_TRUE(reserved.ok);
  // Had the 0x3F behind the reserved byte been decoded, a pixel of 51, 49, 51 would follow;
  // instead 50 is repeated to the end.
  EXPECT_EQ(copyRows(*reserved), (Bytes{50, 50, 50, 50, 50, 50, 50, 50, 50}));
  // 10-bit: an end operation before the last pixel repeats that pixel to the end.
  Loaded ended = load(rawFile(3, 1, 1, 10, {0x07, 0xFF}));
  ASSERT_TRUE(ended.ok);
  std::vector<uint16_t> v(3);
  std::memcpy(v.data(), ended->data, 6);
  EXPECT_EQ(v, (std::vector<uint16_t>{widen10(1), widen10(1), widen10(1)}));
}

}  // namespace
}  // namespace tinct
