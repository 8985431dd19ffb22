// The decode budget: a header asking for more pixels or memory than the budget allows is
// refused with "Out of memory" before the decoder allocates for it, in every format.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_inputs.h"
#include "tinct/codecs/jpeg_builder.h"
#include "tinct/codecs/jpeg_fixtures.h"
#include "tinct/image.h"
#include "tinct/plugins/png.h"
#include "tinct_test_util.h"

namespace tinct {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes fuzzInput(const char* name) {
  for (size_t i = 0; i < kFuzzInputCount; ++i)
    if (std::string(kFuzzInputs[i].name) == name)
      return Bytes(kFuzzInputs[i].bytes, kFuzzInputs[i].bytes + kFuzzInputs[i].size);
  ADD_FAILURE() << "no input " << name;
  return {};
}

Bytes jpegFixture(const char* name) {
  for (int i = 0; i < kJpegFixturesCount; ++i)
    if (std::string(kJpegFixtures[i].name) == name)
      return Bytes(kJpegFixtures[i].data, kJpegFixtures[i].data + kJpegFixtures[i].size);
  ADD_FAILURE() << "no fixture " << name;
  return {};
}

struct Outcome {
  bool ok;
  std::string error;
  LoadReport report;
};

Outcome load(const Bytes& file, const DecodeBudget& budget = DecodeBudget()) {
  OwnedImage owned;
  Outcome o;
  o.ok = owned.image.loadFromMemory(file.size(), file.data(), 0, budget, &o.report);
  o.error = owned.image.errorMessage ? owned.image.errorMessage : "";
  EXPECT_EQ(o.ok, owned.image.allocation != nullptr);
  return o;
}

void putBE32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (24 - 8 * i));
}

TEST(DecodeBudget, EveryFormatRefusesAnImageJustOverIt) {
  const struct {
    const char* name;
    Bytes file;
  } cases[] = {
      {"QOI", fuzzInput("corpus/small.qoi")},
      {"QOIX", fuzzInput("corpus/c4d8.qoix")},
      {"QOIX with LZ4", fuzzInput("corpus/c3d8lz4.qoix")},
      {"QOIX 10-bit", fuzzInput("corpus/c1d10.qoix")},
      {"SQZ", fuzzInput("corpus/oklab.sqz")},
      {"PNG", fuzzInput("corpus/rgba.png")},
      {"JPEG", jpegFixture("420_35x27")},
      {"progressive JPEG", jpegFixture("440_17x33_progressive")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OwnedImage probe;
    ASSERT_TRUE(probe.image.loadFromMemory(c.file.size(), c.file.data(), 0));
    const uint64_t pixels = uint64_t(probe.image.width) * uint64_t(probe.image.height);
    const uint64_t outputBytes = uint64_t(probe.image.height) * uint64_t(probe.image.pitch);

    EXPECT_TRUE(load(c.file, {pixels, uint64_t(1) << 30}).ok);
    for (const DecodeBudget& tight : {DecodeBudget{pixels - 1, uint64_t(1) << 30},
                                      DecodeBudget{pixels, outputBytes - 1}}) {
      const Outcome o = load(c.file, tight);
      EXPECT_FALSE(o.ok);
      EXPECT_EQ(o.error, errors::outOfMemory);
      EXPECT_NE(o.report.reason, nullptr);
    }
  }
}

// Each a few dozen bytes asking for hundreds of megabytes to gigabytes under the default
// budget; a decoder that allocates first would take that memory and seconds of work.
TEST(DecodeBudget, SmallFilesAskingForHugeImagesAreRefused) {
  Bytes qoi = {'q', 'o', 'i', 'f', 0, 0, 0x75, 0x30, 0, 0, 0x32, 0xC8, 4, 0};  // 30000 x 13000
  qoi.insert(qoi.end(), {0, 0, 0, 0, 0, 0, 0, 1});
  Bytes qoix(25);  // 13600 x 13600, four 8-bit channels, uncompressed
  std::memcpy(qoix.data(), "qoix", 4);
  putBE32(&qoix[4], 13600);
  putBE32(&qoix[8], 13600);
  qoix[12] = 1;
  qoix[13] = 4;
  qoix[14] = 8;
  qoix[15] = 1;
  qoix.insert(qoix.end(), {0xFC, 7, 0, 0, 0, 0});
  // 8000 x 8000 grey: under the decoder's own limit, over the working bytes.
  const Bytes sqz = {0xA5, 0x1F, 0x3F, 0x1F, 0x3F, 0x00, 0x00};
  // 16384 x 16384 progressive colour: the coefficient stores alone would take 1.6 GB.
  using namespace jpegtest;
  const Bytes progressive = concat({soi(), dqt(),
                                    sof(0xC2, 16384, 16384, {{1, 0x11, 0}, {2, 0x11, 0}, {3, 0x11, 0}}),
                                    eoi()});
  // 9000 x 9000 one-bit grey whose stream is long enough to inflate to its rows.
  OwnedImage tiny = makeImage(PixelType::l8, 1, 1);
  size_t length = 0;
  uint8_t* written = plugins::writePNGToMemory(tiny.image.data, 1, 1, 1, 1, false, 0, 6, &length);
  Bytes png(written, written + length);
  std::free(written);
  putBE32(&png[16], 9000);
  putBE32(&png[20], 9000);
  png[24] = 1;
  Bytes filler(8 + 12000 + 4, 0);  // an ancillary chunk, skipped by any reader
  putBE32(filler.data(), 12000);
  std::memcpy(&filler[4], "zzZz", 4);
  png.insert(png.begin() + 33, filler.begin(), filler.end());

  const struct {
    const char* name;
    Bytes file;
  } bombs[] = {{"QOI", qoi},     {"QOIX", qoix}, {"SQZ", sqz},
               {"JPEG", progressive}, {"PNG", png}};
  for (const auto& b : bombs) {
    SCOPED_TRACE(b.name);
    const Outcome o = load(b.file);
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.error, errors::outOfMemory);
  }
  EXPECT_EQ(qoi.size(), 22u);
  EXPECT_EQ(qoix.size(), 31u);
  EXPECT_EQ(progressive.size(), 92u);
}

}  // namespace
}  // namespace tinct
