// JPEG decoder on hand-made streams: every refusal, the accepted edge cases, densities and
// the input reader's corner cases. Runs on every platform (no libjpeg needed).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <pthread.h>
#endif

#include "tinct/codecs/jpeg_builder.h"
#include "tinct/codecs/jpeg_error_cases.h"
#include "tinct/codecs/jpeg_fixtures.h"
#include "tinct/codecs/jpeg_memory.h"
#include "tinct/codecs/jpegload_state.h"

namespace {

using namespace jpegtest;
using tinct::codecs::JpegError;

Decoded decode(const Bytes& file, int32_t requested = -1) { return decodeMemory(file, requested); }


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

TEST(JpegDecode, EveryRefusalHasItsCode) {
  for (const JpegErrorCase& c : jpegErrorCases()) {
    SCOPED_TRACE(c.name);
    const Decoded d = decode(c.file);
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(d.error, c.code);
  }
}

TEST(JpegDecode, ReadFailureIsRefused) {
  auto failing = [](uint8_t*, int32_t, uint8_t*, void*) -> int32_t { return -1; };
  int32_t w, h, n;
  float aspect, dpi;
  tinct::codecs::JpegDecodeDetails details;
  const tinct::codecs::JpegBuffer b = tinct::codecs::decodeJpegStream(
      failing, nullptr, &w, &h, &n, &aspect, &dpi, -1, tinct::DecodeBudget(), &details);
  EXPECT_EQ(b.data, nullptr);
  EXPECT_EQ(details.errorCode, JpegError::kJpegReadFailed);
}

TEST(JpegDecode, BadArgumentsGiveNothing) {
  const Bytes file = greyImage();
  MemoryReader reader{file.data(), file.size()};
  int32_t w, h, n;
  float aspect, dpi;
  for (int32_t requested : {0, 2, 5, -2}) {
    const tinct::codecs::JpegBuffer b = tinct::codecs::decodeJpegStream(
        readMemory, &reader, &w, &h, &n, &aspect, &dpi, requested);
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

TEST(JpegDecode, ZeroRunAtPosition48EndsTheBlock) {
  // AC codes "0" = ZRL and "1" = run 14, size 1. ZRL, ZRL, (14, +1) puts a coefficient at
  // zig-zag position 47, and the ZRL at 48 takes k to 64: the block ends without an EOB.
  const Bytes file = concat({soi(), dqt(), dht(0x00, {0}), dht(0x10, {0xF0, 0xE1}),
                             sof(0xC0, 8, 8, {{1, 0x11, 0}}), sos({{1, 0x00}}),
                             {0x1B},  // DC "0", AC 0 0 1+1 0, padding 11
                             eoi()});
  const Decoded d = decode(file);
  ASSERT_TRUE(d.ok) << d.error;
  uint8_t expected[64];
  int16_t block[64] = {};
  block[tinct::codecs::kJpegZigzag[47]] = 1;
  tinct::codecs::jpegIdct(block, expected, 64);
  EXPECT_EQ(d.pixels, Bytes(expected, expected + 64));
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

TEST(JpegDecode, JunkBeforeARestartMarkerIsSkippedUpToTheLimit) {
  // The stream of RestartEveryMcuWithMarkersCycling with junk after the first MCU's byte.
  // The bit reader has taken three of those bytes when the interval ends; the restart search
  // skips at most 1535 more before it gives up.
  const struct {
    size_t junk;
    int32_t error;
  } cases[] = {{1, 0}, {1538, 0}, {1539, JpegError::kJpegBadRestart}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.junk);
    Bytes data;
    for (int i = 0; i < 9; ++i) {
      if (i == 1) data.insert(data.end(), c.junk, 0x5A);
      if (i > 0) data.insert(data.end(), {0xFF, uint8_t(0xD0 + (i - 1) % 8)});
      data.push_back(0xC3);
    }
    const Bytes file = concat({soi(), segment(0xDD, {0, 1}), dqt(), dht(0x00, {0, 4}),
                               dht(0x10, {0}), sof(0xC0, 72, 8, {{1, 0x11, 0}}), sos({{1, 0x00}}),
                               data, eoi()});
    const Decoded d = decode(file);
    EXPECT_EQ(d.error, c.error);
    if (c.error == 0) {
      EXPECT_EQ(d.pixels, Bytes(72 * 8, 129));
    }
  }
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
  int32_t w, h, n;
  float aspect, dpi;
  tinct::codecs::JpegDecodeDetails details;
  const tinct::codecs::JpegBuffer b = tinct::codecs::decodeJpegStream(
      read, &source, &w, &h, &n, &aspect, &dpi, -1, tinct::DecodeBudget(), &details);
  EXPECT_EQ(b.data, nullptr);  // the frame header was cut off
  EXPECT_EQ(details.errorCode, JpegError::kJpegUnsupportedFrame);
  EXPECT_TRUE(details.truncated);
}

TEST(JpegDecode, BudgetCoversTheDecodersOwnMemory) {
  // Tables, row and sample buffers and (progressive) coefficient stores count with the
  // output: room for the output alone is not enough.
  for (int i = 0; i < kJpegFixturesCount; ++i) {
    SCOPED_TRACE(kJpegFixtures[i].name);
    const JpegFixture& f = kJpegFixtures[i];
    const Decoded whole = decodeMemory(f.data, f.size);
    ASSERT_TRUE(whole.ok);
    const uint64_t pixels = uint64_t(whole.width) * uint64_t(whole.height);
    const Decoded tight = decodeMemory(f.data, f.size, -1, 1 << 30,
                                       {pixels, uint64_t(whole.pixels.size()) + 1024});
    EXPECT_FALSE(tight.ok);
    EXPECT_EQ(tight.error, tinct::codecs::kJpegOverBudget);
  }
  // 2048 x 2048 progressive grey without scans: 4 MiB of output, and 8.5 MB of coefficient
  // stores allocated after the frame header passed the budget.
  const Bytes progressive = concat({soi(), dqt(), sof(0xC2, 2048, 2048, {{1, 0x11, 0}}), eoi()});
  const uint64_t outputBytes = 2048 * 2048;
  EXPECT_TRUE(decodeMemory(progressive.data(), progressive.size(), -1, 1 << 30,
                           {outputBytes, outputBytes + (16 << 20)}).ok);
  const Decoded tight = decodeMemory(progressive.data(), progressive.size(), -1, 1 << 30,
                                     {outputBytes, outputBytes + (1 << 20)});
  EXPECT_FALSE(tight.ok);
  EXPECT_EQ(tight.error, tinct::codecs::kJpegOverBudget);
}

#if !defined(_WIN32) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// The editor decodes on pool threads with small stacks: the decoder's state (about 9 KB)
// lives on the heap. Runs a decode on a stack of our own, filled with a pattern, and looks
// how deep the pattern was overwritten.
struct StackProbe {
  const Bytes* file;
  bool ok = false;
};

void* decodeOnProbedStack(void* argument) {
  auto* probe = static_cast<StackProbe*>(argument);
  probe->ok = decode(*probe->file).ok;
  return nullptr;
}

TEST(JpegDecode, StateStaysOffTheCallersStack) {
  const Bytes file = greyImage();
  constexpr size_t kStackBytes = 256 * 1024;
  std::vector<uint8_t> stack(kStackBytes, 0xA5);
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstack(&attributes, stack.data(), kStackBytes);
  StackProbe probe{&file};
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attributes, decodeOnProbedStack, &probe), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
  EXPECT_TRUE(probe.ok);
  size_t untouched = 0;  // the stack grows down from the end of the block
  while (untouched < kStackBytes && stack[untouched] == 0xA5) ++untouched;
  EXPECT_LT(kStackBytes - untouched, 10u * 1024) << "stack bytes used";
}
#endif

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
