// JPEG decoder on hand-made streams: every refusal, the accepted edge cases, densities and
// the input reader's corner cases. Runs on every platform (no libjpeg needed).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tinct/codecs/jpeg_builder.h"
#include "tinct/codecs/jpeg_memory.h"
#include "tinct/codecs/jpegload_state.h"

namespace {

using namespace jpegtest;
using tinct::codecs::JpegError;

Decoded decode(const Bytes& file, int32_t requested = -1) { return decodeMemory(file, requested); }

Bytes repeat(const Bytes& part, int times) {
  Bytes out;
  for (int i = 0; i < times; ++i) out.insert(out.end(), part.begin(), part.end());
  return out;
}

TEST(JpegDecode, HandMadeGreyImageIsMidGrey) {
  const Decoded d = decode(greyImage());
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_EQ(d.width, 8);
  EXPECT_EQ(d.height, 8);
  EXPECT_EQ(d.components, 1);
  EXPECT_EQ(d.pixels, Bytes(64, 128));
  EXPECT_TRUE(std::isnan(d.aspectRatio));
  EXPECT_TRUE(std::isnan(d.dpi));
}

struct ErrorCase {
  const char* name;
  Bytes file;
  int32_t code;
};

std::vector<ErrorCase> errorCases() {
  const Bytes grey = sof(0xC0, 8, 8, {{1, 0x11, 0}});
  const Bytes colour = sof(0xC0, 8, 8, {{1, 0x11, 0}, {2, 0x11, 0}, {3, 0x11, 0}});
  const Bytes progressiveGrey = sof(0xC2, 8, 8, {{1, 0x11, 0}});
  const Bytes dcScan = sos({{1, 0x00}}, 0, 0, 0);
  auto greyWith = [&](const Bytes& tables, const Bytes& frame, const Bytes& rest) {
    return concat({soi(), tables, frame, rest});
  };
  const Bytes tables = greyTables();
  Bytes tooManyCodes = {0x00};
  for (int i = 1; i <= 16; ++i) tooManyCodes.push_back(i == 8 ? 200 : i == 9 ? 56 : 0);
  tooManyCodes.insert(tooManyCodes.end(), 256, 0);
  Bytes overfull = {0x00, 3};
  overfull.insert(overfull.end(), 15, 0);
  overfull.insert(overfull.end(), {0, 1, 2});
  Bytes shortTable = {0x00, 1};
  shortTable.insert(shortTable.end(), 15, 0);
  Bytes dqtSpare = {0};
  dqtSpare.insert(dqtSpare.end(), 64, 1);
  dqtSpare.push_back(0);
  Bytes exifBadOrder = {'E', 'x', 'i', 'f', 0, 0, 'X', 'X', 0, 42, 0, 0, 0, 0};
  Bytes exifLoop = {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 0, 0, 0, 0, 8};
  Bytes exifRationalOutside = exifBlock(true, 72, 1, 72, 1, 2);
  exifRationalOutside.resize(exifRationalOutside.size() - 12);
  const Bytes zrls = concat({soi(), dqt(), dht(0x00, {0}), dht(0x10, {0xF0}), grey,
                             sos({{1, 0x00}}), {0x07}, eoi()});

  return {
      {"only SOI", soi(), JpegError::kJpegUnsupportedFrame},
      {"no SOI", Bytes(64, 0x12), JpegError::kJpegNoStartOfImage},
      {"SOI after garbage without FF after it", concat({Bytes(10, 0x12), soi(), {0x00}}),
       JpegError::kJpegNoStartOfImage},
      {"EOI in the garbage", concat({{0x12, 0xFF, 0xD9}, soi(), grey}),
       JpegError::kJpegNoStartOfImage},
      {"lossless frame", greyWith(tables, sof(0xC3, 8, 8, {{1, 0x11, 0}}), {}),
       JpegError::kJpegUnsupportedFrame},
      {"arithmetic frame", greyWith(tables, sof(0xC9, 8, 8, {{1, 0x11, 0}}), {}),
       JpegError::kJpegArithmeticCoding},
      {"arithmetic conditioning", concat({soi(), segment(0xCC, {0, 0})}),
       JpegError::kJpegArithmeticCoding},
      {"restart marker before the frame", concat({soi(), {0xFF, 0xD0}, tables, grey}),
       JpegError::kJpegUnexpectedMarker},
      {"TEM marker", concat({soi(), {0xFF, 0x01}, tables, grey}), JpegError::kJpegUnexpectedMarker},
      {"EOI instead of the first scan", greyWith(tables, grey, eoi()),
       JpegError::kJpegUnexpectedMarker},
      {"sequential scan of one component of three",
       greyWith(tables, colour, concat({sos({{2, 0x00}}), {0x3F}, eoi()})),
       JpegError::kJpegUnexpectedMarker},
      {"precision 12", greyWith(tables, sof(0xC1, 8, 8, {{1, 0x11, 0}}, 12), {}),
       JpegError::kJpegBadPrecision},
      {"height 0", greyWith(tables, sof(0xC0, 8, 0, {{1, 0x11, 0}}), {}), JpegError::kJpegBadHeight},
      {"width 0", greyWith(tables, sof(0xC0, 0, 8, {{1, 0x11, 0}}), {}), JpegError::kJpegBadWidth},
      {"width 16385", greyWith(tables, sof(0xC0, 16385, 8, {{1, 0x11, 0}}), {}),
       JpegError::kJpegBadWidth},
      {"five components",
       greyWith(tables, sof(0xC0, 8, 8, {{1, 0x11, 0}, {2, 0x11, 0}, {3, 0x11, 0}, {4, 0x11, 0},
                                         {5, 0x11, 0}}),
                {}),
       JpegError::kJpegTooManyComponents},
      {"frame length", greyWith(tables, segment(0xC0, {8, 0, 8, 0, 8, 1, 1, 0x11, 0, 0}), {}),
       JpegError::kJpegBadFrameLength},
      {"grey sampled 2x2", greyWith(tables, sof(0xC0, 8, 8, {{1, 0x22, 0}}), {}),
       JpegError::kJpegBadSampling},
      {"chroma sampled 2x1",
       greyWith(tables, sof(0xC0, 8, 8, {{1, 0x22, 0}, {2, 0x21, 0}, {3, 0x11, 0}}), {}),
       JpegError::kJpegBadSampling},
      {"two components", greyWith(tables, sof(0xC0, 8, 8, {{1, 0x11, 0}, {2, 0x11, 0}}), {}),
       JpegError::kJpegBadComponentCount},
      {"four components",
       greyWith(tables, sof(0xC0, 8, 8, {{1, 0x11, 0}, {2, 0x11, 0}, {3, 0x11, 0}, {4, 0x11, 0}}),
                {}),
       JpegError::kJpegBadComponentCount},
      {"no Huffman tables", concat({soi(), dqt(), grey, sos({{1, 0x00}}), {0x3F}, eoi()}),
       JpegError::kJpegMissingHuffmanTable},
      {"AC table slot beyond 8", greyWith(tables, grey, concat({sos({{1, 0x05}}), {0x3F}})),
       JpegError::kJpegMissingHuffmanTable},
      {"no quantisation table",
       concat({soi(), dht(0x00, {0}), dht(0x10, {0}), grey, sos({{1, 0x00}}), {0x3F}, eoi()}),
       JpegError::kJpegMissingQuantTable},
      {"quantisation selector 4", greyWith(tables, sof(0xC0, 8, 8, {{1, 0x11, 4}}),
                                           concat({sos({{1, 0x00}}), {0x3F}})),
       JpegError::kJpegMissingQuantTable},
      {"unknown scan component", greyWith(tables, grey, concat({sos({{9, 0x00}}), {0x3F}})),
       JpegError::kJpegUnknownComponent},
      {"scan of no component", greyWith(tables, grey, segment(0xDA, {0, 0, 63, 0})),
       JpegError::kJpegBadScanHeader},
      {"scan length", greyWith(tables, grey, segment(0xDA, {1, 1, 0, 0, 63, 0, 0})),
       JpegError::kJpegBadScanHeader},
      {"component named twice in a scan",
       greyWith(tables, colour, sos({{1, 0x00}, {1, 0x00}, {2, 0x00}})),
       JpegError::kJpegBadScanHeader},
      {"DRI length 5", greyImage(segment(0xDD, {0, 1, 0})), JpegError::kJpegBadRestartLength},
      {"COM length 1", greyImage({0xFF, 0xFE, 0x00, 0x01}), JpegError::kJpegBadSegmentLength},
      {"APP0 length 6", greyImage(segment(0xE0, {'J', 'F', 'I', 'F'})),
       JpegError::kJpegBadSegmentLength},
      {"APP1 length 1", greyImage({0xFF, 0xE1, 0x00, 0x01}), JpegError::kJpegBadSegmentLength},
      {"DQT slot 4", greyImage(dqt(4)), JpegError::kJpegBadQuantSlot},
      {"DQT length 1", greyImage({0xFF, 0xDB, 0x00, 0x01}), JpegError::kJpegBadQuantSegment},
      {"DQT length beyond its tables", greyImage(segment(0xDB, dqtSpare)),
       JpegError::kJpegBadQuantLength},
      {"DHT length 1", greyImage({0xFF, 0xC4, 0x00, 0x01}), JpegError::kJpegBadHuffmanLength},
      {"DHT table longer than its segment", greyImage(segment(0xC4, shortTable)),
       JpegError::kJpegBadHuffmanLength},
      {"DHT slot of AC table 4", greyImage(dht(0x14, {0})), JpegError::kJpegBadHuffmanSlot},
      {"DHT of 256 codes", greyImage(segment(0xC4, tooManyCodes)), JpegError::kJpegBadHuffmanCounts},
      {"DHT counts beyond the code space", greyImage(segment(0xC4, overfull)),
       JpegError::kJpegBadHuffmanCounts},
      {"DC category 16",
       concat({soi(), dqt(), dht(0x00, {16}), dht(0x10, {0}), grey, sos({{1, 0x00}}), {0x3F}, eoi()}),
       JpegError::kJpegCorruptData},
      {"ZRL past coefficient 48", zrls, JpegError::kJpegCorruptData},
      {"EXIF byte order XX", greyImage(segment(0xE1, exifBadOrder)), JpegError::kJpegCorruptData},
      {"EXIF IFD chain back to itself", greyImage(segment(0xE1, exifLoop)),
       JpegError::kJpegCorruptData},
      {"EXIF rational outside the segment", greyImage(segment(0xE1, exifRationalOutside)),
       JpegError::kJpegCorruptData},
      {"restart out of sequence",
       concat({soi(), segment(0xDD, {0, 1}), tables, sof(0xC0, 16, 8, {{1, 0x11, 0}}),
               sos({{1, 0x00}}), {0x3F, 0xFF, 0xD3, 0x3F}, eoi()}),
       JpegError::kJpegBadRestart},
      {"restart missing",
       concat({soi(), segment(0xDD, {0, 1}), tables, sof(0xC0, 16, 8, {{1, 0x11, 0}}),
               sos({{1, 0x00}}), {0x3F, 0x3F, 0xFF, 0x00}, eoi()}),
       JpegError::kJpegBadRestart},
      {"progressive DC scan reaching into AC",
       greyWith(tables, progressiveGrey, concat({sos({{1, 0x00}}, 0, 5, 0), {0x7F}, eoi()})),
       JpegError::kJpegBadProgressiveScan},
      {"progressive AC scan ending before it starts",
       greyWith(tables, progressiveGrey, concat({sos({{1, 0x00}}, 5, 4, 0), {0x7F}, eoi()})),
       JpegError::kJpegBadProgressiveScan},
      {"progressive AC scan of three components",
       greyWith(tables, sof(0xC2, 8, 8, {{1, 0x11, 0}, {2, 0x11, 0}, {3, 0x11, 0}}),
                concat({sos({{1, 0x00}, {2, 0x00}, {3, 0x00}}, 1, 63, 0), {0x7F}, eoi()})),
       JpegError::kJpegBadProgressiveScan},
      {"progressive scan without end",
       greyWith(tables, progressiveGrey, concat({repeat(concat({dcScan, {0x7F}}), 1001), eoi()})),
       JpegError::kJpegBadProgressiveScan},
      {"progressive refinement skipping a bit",
       greyWith(tables, progressiveGrey,
                concat({dcScan, {0x7F}, sos({{1, 0x00}}, 0, 0, 0x20), {0x7F}, eoi()})),
       JpegError::kJpegBadRefinement},
      {"progressive component without quantisation table",
       concat({soi(), dqt(), dht(0x00, {0}),
               sof(0xC2, 8, 8, {{1, 0x11, 0}, {2, 0x11, 1}, {3, 0x11, 0}}),
               sos({{1, 0x00}}, 0, 0, 0), {0x7F}, eoi()}),
       JpegError::kJpegMissingQuantTable},
  };
}

TEST(JpegDecode, EveryRefusalHasItsCode) {
  for (const ErrorCase& c : errorCases()) {
    SCOPED_TRACE(c.name);
    const Decoded d = decode(c.file);
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(d.error, c.code);
  }
}

TEST(JpegDecode, ReadFailureIsRefused) {
  auto failing = [](uint8_t*, int32_t, uint8_t*, void*) -> int32_t { return -1; };
  int32_t w, h, n, error;
  float aspect, dpi;
  const tinct::codecs::JpegBuffer b = tinct::codecs::decodeJpegStream(
      failing, nullptr, &w, &h, &n, &aspect, &dpi, -1, &error);
  EXPECT_EQ(b.data, nullptr);
  EXPECT_EQ(error, JpegError::kJpegReadFailed);
}

TEST(JpegDecode, BadArgumentsGiveNothing) {
  const Bytes file = greyImage();
  MemoryReader reader{file.data(), file.size()};
  int32_t w, h, n, error;
  float aspect, dpi;
  for (int32_t requested : {0, 2, 5, -2}) {
    const tinct::codecs::JpegBuffer b = tinct::codecs::decodeJpegStream(
        readMemory, &reader, &w, &h, &n, &aspect, &dpi, requested, &error);
    EXPECT_EQ(b.data, nullptr);
    EXPECT_EQ(b.length, 0u);
  }
  EXPECT_EQ(tinct::codecs::decodeJpegStream(nullptr, &reader, &w, &h, &n, &aspect, &dpi, -1).data,
            nullptr);
}

TEST(JpegDecode, AcceptedOddities) {
  Bytes wideDqt = {0x10};
  for (int i = 0; i < 64; ++i) wideDqt.insert(wideDqt.end(), {0, 1});
  const Bytes grey = sof(0xC0, 8, 8, {{1, 0x11, 0}});
  const Bytes dcOnlyInSlot4 = concat({soi(), dqt(), dht(0x00, {0}), dht(0x04, {0}), grey,
                                      sos({{1, 0x00}}), {0x3F}, eoi()});
  struct Case {
    const char* name;
    Bytes file;
    int32_t width;
  } cases[] = {
      {"garbage before SOI", concat({Bytes(4000, 0x12), greyImage()}), 8},
      {"16-bit quantisation table", greyImage(segment(0xDB, wideDqt)), 8},
      {"DC table written to the AC table's slot", dcOnlyInSlot4, 8},
      {"COM of length 2", greyImage({0xFF, 0xFE, 0x00, 0x02}), 8},
      {"fill bytes before a marker", greyImage({0xFF, 0xFF, 0xFF}), 8},
      {"width 16384",
       concat({soi(), greyTables(), sof(0xC0, 16384, 8, {{1, 0x11, 0}}), sos({{1, 0x00}}), {0x3F},
               eoi()}),
       16384},
      {"XMP in APP1",
       greyImage(segment(0xE1, {'h', 't', 't', 'p', ':', '/', '/', 'n', 's', '.'})), 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Decoded d = decode(c.file);
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_EQ(d.width, c.width);
    EXPECT_EQ(d.pixels, Bytes(size_t(c.width) * 8, 128));
  }
}

TEST(JpegDecode, RestartEveryMcuWithMarkersCycling) {
  // Nine MCUs, interval 1: RST0 ... RST7, RST0 between them. Every MCU codes a DC difference
  // of +8 (code "1", extra bits "1000"), so only the predictor resets keep the blocks equal.
  Bytes data;
  for (int i = 0; i < 9; ++i) {
    if (i > 0) data.insert(data.end(), {0xFF, uint8_t(0xD0 + (i - 1) % 8)});
    data.push_back(0xC3);  // 1 1000, AC "0" (EOB), padding 11
  }
  const Bytes file = concat({soi(), segment(0xDD, {0, 1}), dqt(), dht(0x00, {0, 4}),
                             dht(0x10, {0}), sof(0xC0, 72, 8, {{1, 0x11, 0}}), sos({{1, 0x00}}),
                             data, eoi()});
  const Decoded d = decode(file);
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_EQ(d.pixels, Bytes(72 * 8, 129));
}

TEST(JpegDecode, StreamEndingEarlyDecodesFromFill) {
  // A 16 x 16 image with only its first block coded. DC codes "0" (0) and "10" (category 4);
  // the fill's all-ones bits are no code and read as symbol 0: no change, then EOB.
  Bytes dcTable = {0x00, 1, 1};
  dcTable.insert(dcTable.end(), 14, 0);
  dcTable.insert(dcTable.end(), {0, 4});
  const Bytes file = concat({soi(), dqt(), segment(0xC4, dcTable), dht(0x10, {0}),
                             sof(0xC0, 16, 16, {{1, 0x11, 0}}), sos({{1, 0x00}}),
                             {0xBD}});  // DC "10" + 1111 (+15), AC "0", padding 1
  const Decoded d = decode(file);
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_EQ(d.pixels, Bytes(16 * 16, 130));
}

TEST(JpegDecode, SourceThatStallsEndsTheStream) {
  const Bytes file = greyImage();
  struct Stalling {
    const Bytes* file;
    size_t given = 0;
  } source{&file};
  // Hands out half the file, then nothing, without ever flagging the end.
  auto read = [](uint8_t* buffer, int32_t maxBytes, uint8_t*, void* user) -> int32_t {
    auto* s = static_cast<Stalling*>(user);
    const size_t half = s->file->size() / 2;
    if (s->given >= half) return 0;
    const size_t n = std::min(half - s->given, size_t(maxBytes));
    memcpy(buffer, s->file->data() + s->given, n);
    s->given += n;
    return int32_t(n);
  };
  int32_t w, h, n, error;
  float aspect, dpi;
  const tinct::codecs::JpegBuffer b =
      tinct::codecs::decodeJpegStream(read, &source, &w, &h, &n, &aspect, &dpi, -1, &error);
  EXPECT_EQ(b.data, nullptr);  // the frame header was cut off
  EXPECT_EQ(error, JpegError::kJpegUnsupportedFrame);
}

struct DensityCase {
  const char* name;
  Bytes segments;
  float dpi, aspectRatio;  // NaN: none given
};

Bytes jfif(uint8_t units, uint16_t x, uint16_t y) {
  return segment(0xE0, {'J', 'F', 'I', 'F', 0, 1, 2, units, uint8_t(x >> 8), uint8_t(x),
                        uint8_t(y >> 8), uint8_t(y), 0, 0});
}

TEST(JpegDecode, Densities) {
  const float nan = std::nanf("");
  Bytes exifZeroIfd = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 0, 0, 0, 0};
  const DensityCase cases[] = {
      {"none", {}, nan, nan},
      {"JFIF dots per inch", jfif(1, 72, 72), 72.0f, 1.0f},
      {"JFIF dots per centimetre", jfif(2, 28, 28), 28.0f * 100.0f / 39.37008f, 1.0f},
      {"JFIF aspect ratio only", jfif(0, 2, 1), -1.0f, 2.0f},
      {"JFIF zero density", jfif(1, 0, 72), nan, nan},
      {"not JFIF", segment(0xE0, {'J', 'F', 'X', 'X', 0, 1, 2, 1, 0, 9, 0, 9, 0, 0}), nan, nan},
      {"EXIF big-endian inches", segment(0xE1, exifBlock(true, 72, 1, 72, 1, 2)), 72.0f, 1.0f},
      {"EXIF little-endian inches", segment(0xE1, exifBlock(false, 300, 1, 150, 1, 2)), 150.0f,
       2.0f},
      {"EXIF centimetres", segment(0xE1, exifBlock(false, 100, 1, 100, 1, 3)),
       10000.0f / 39.37008f, 1.0f},
      {"EXIF unknown unit", segment(0xE1, exifBlock(false, 100, 1, 100, 1, 7)), nan, nan},
      {"EXIF zero denominator", segment(0xE1, exifBlock(true, 300, 0, 96, 1, 2)), 96.0f, 0.75f},
      {"EXIF without IFD", segment(0xE1, exifZeroIfd), 72.0f, 1.0f},
      {"JFIF then EXIF", concat({jfif(1, 96, 96), segment(0xE1, exifBlock(true, 72, 1, 72, 1, 2))}),
       72.0f, 1.0f},
      {"EXIF then XMP", concat({segment(0xE1, exifBlock(true, 200, 1, 100, 1, 2)),
                                segment(0xE1, {'h', 't', 't', 'p', ':', '/', '/'})}),
       100.0f, 2.0f},
  };
  for (const DensityCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Decoded d = decode(greyImage(c.segments));
    ASSERT_TRUE(d.ok) << d.error;
    if (std::isnan(c.dpi)) {
      EXPECT_TRUE(std::isnan(d.dpi)) << d.dpi;
    } else {
      EXPECT_FLOAT_EQ(d.dpi, c.dpi);
    }
    if (std::isnan(c.aspectRatio)) {
      EXPECT_TRUE(std::isnan(d.aspectRatio)) << d.aspectRatio;
    } else {
      EXPECT_FLOAT_EQ(d.aspectRatio, c.aspectRatio);
    }
  }
}

}  // namespace
