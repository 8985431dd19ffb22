#include "tinct/codecs/sqz_bitplane.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "sqz_encoder.h"
#include "sqz_test_bits.h"

namespace tinct::codecs {
namespace {

using namespace tinct::encode;

using testing::bitCount;
using testing::bitsToBytes;

// One raster-ordered subband of width x 1 coefficients over its own plane, decoded from
// hand-written bits.
class OneBand : public ::testing::Test {
 protected:
  void SetUp() override { decoder = static_cast<SqzDecoder*>(std::calloc(1, sizeof(SqzDecoder))); }
  void TearDown() override {
    releaseDecoder(*decoder);
    std::free(decoder);
  }

  void begin(uint64_t width, const std::string& bits) {
    ASSERT_TRUE(bitCount(bits) % 8 == 0) << "streams here end on a byte";
    bytes = bitsToBytes(bits);
    plane.assign(width, 0);
    decoder->header = {kSqzGrey, kSqzScanRaster, 8, 8, 1, 1, 0};
    SqzSubband& band = decoder->bands[0][0][0];
    band.origin = plane.data();
    band.width = width;
    band.height = 1;
    band.stride = width;
    decoder->reader = {bytes.data(), bytes.data(), bytes.data() + bytes.size(), 0};
    EXPECT_EQ(beginSubband(band, decoder->reader), 0);
  }
  // gtest's ASSERT needs a void function; the band is always this one.
  SqzSubband& band() { return decoder->bands[0][0][0]; }
  // Sign-magnitude values in scan order, which is x here.
  std::vector<int16_t> values() {
    return std::vector<int16_t>(band().values, band().values + band().capacity);
  }
  bool plane1() { return decodeBitPlane(band(), decoder->reader); }

  // Scan indices equal positions in a one-row raster subband.
  std::vector<uint32_t> significant() {
    return std::vector<uint32_t>(band().significant, band().significant + band().significantCount);
  }
  std::vector<uint32_t> insignificant() {
    return std::vector<uint32_t>(band().insignificant, band().insignificant + band().insignificantCount);
  }

  SqzDecoder* decoder = nullptr;
  std::vector<uint8_t> bytes;
  std::vector<int16_t> plane;  // the subband's home; placeCoefficients is not run here
};

TEST_F(OneBand, RunCodeElevenSkipsTenItems) {
  // Plane count 1; sign 0, run 0001011 (n = 11) marks item 10; sign 0, run 001 (n = 2)
  // runs past the last item; then a byte that is never read.
  begin(12, "0001 0 0001011 0 001 11111111");
  EXPECT_TRUE(plane1());
  std::vector<int16_t> expected(12, 0);
  expected[10] = 2;
  EXPECT_EQ(values(), expected);
  EXPECT_EQ(band().currentPlane, 0);
  EXPECT_EQ(significant(), (std::vector<uint32_t>{10}));
  EXPECT_EQ(insignificant().size(), 11u);
}

TEST_F(OneBand, RunCodesOfTheInterleavedGammaCode) {
  // Plane count 1, sign 0, then the code: it marks item n - 1. The even number of zero bits
  // after it reads as a sign and a run code cut after its prefix, which marks nothing.
  struct Case {
    const char* code;
    uint32_t n;
  };
  const Case cases[] = {{"1", 1}, {"001", 2}, {"011", 3}, {"00001", 4}, {"01011", 7}, {"0001011", 11}};
  for (const Case& c : cases) {
    std::string bits = std::string("0001 0 ") + c.code;
    while (bitCount(bits) % 8) bits += "0";
    begin(12, bits);
    EXPECT_FALSE(plane1());
    std::vector<int16_t> expected(12, 0);
    expected[c.n - 1] = 2;
    EXPECT_EQ(values(), expected) << c.code;
    releaseDecoder(*decoder);
  }
}

TEST_F(OneBand, SignificanceThenRefinementOverTwoPlanes) {
  // Plane 2: item 0 negative (run 1), item 2 (run 001 skips item 1), run 001 past the end.
  // Plane 1: item 3 negative (run 001 skips item 1), run 1 past the end; refinement bits
  // 1 and 0 for items 0 and 2, which were significant before this plane.
  begin(4, "0010 1 1 0 001 0 001  1 001 0 1  1 0  11");
  EXPECT_TRUE(plane1());
  EXPECT_EQ(values(), (std::vector<int16_t>{5, 0, 4, 0}));
  EXPECT_EQ(band().currentPlane, 1);
  EXPECT_TRUE(plane1());
  EXPECT_EQ(values(), (std::vector<int16_t>{7, 0, 4, 3}));
  EXPECT_EQ(significant(), (std::vector<uint32_t>{0, 2, 3}));
  EXPECT_EQ(insignificant(), (std::vector<uint32_t>{1}));
  EXPECT_EQ(band().currentPlane, 0);
}

TEST_F(OneBand, AnEmptyInsignificantListReadsNothing) {
  // Both items become significant in plane 2, which still ends with a sign and run code;
  // plane 1 is then refinement only.
  begin(2, "0010 0 1 0 1 0 1  1 1  1111");
  EXPECT_TRUE(plane1());
  EXPECT_EQ(band().insignificantCount, 0u);
  EXPECT_TRUE(plane1());
  EXPECT_EQ(values(), (std::vector<int16_t>{6, 6}));
  EXPECT_EQ(decoder->reader.cur - bytes.data(), 1);
  EXPECT_EQ(decoder->reader.bitPos, 4u);
}

TEST_F(OneBand, PlaneCountZeroIsFinishedAtOnce) {
  begin(4, "0000 1111");
  EXPECT_TRUE(plane1());
  EXPECT_EQ(band().currentPlane, 0);
  EXPECT_EQ(decoder->reader.bitPos, 4u);
  EXPECT_EQ(values(), (std::vector<int16_t>(4, 0)));
}

TEST_F(OneBand, EndInTheFirstPlaneLeavesTheFillNothingToDo) {
  // Plane count 5; item 0 becomes significant, then the stream ends after a 0 prefix bit.
  begin(8, "0101 0 1 0 0");
  EXPECT_FALSE(plane1());
  EXPECT_EQ(band().currentPlane, 5);
  EXPECT_EQ(band().significantCount, 0u);
  EXPECT_EQ(band().newlySignificantCount, 1u);
  fillUndecodedBits(*decoder);
  std::vector<int16_t> expected(8, 0);
  expected[0] = 32;
  EXPECT_EQ(values(), expected);
}

TEST_F(OneBand, EndAfterTwoPlanesFillsTheTwoLowestMagnitudeBits) {
  // Planes 5 and 4 complete; plane 3 ends inside a run code after a data bit, whose
  // run (n = 4) passes the end of the list, so nothing is marked in it.
  begin(4, "0101 0 1 0 00001  1 1 0 011 1  0 0 0 0 0");
  EXPECT_TRUE(plane1());
  EXPECT_TRUE(plane1());
  EXPECT_EQ(values(), (std::vector<int16_t>{48, 17, 0, 0}));
  EXPECT_FALSE(plane1());
  EXPECT_EQ(band().currentPlane, 3);
  fillUndecodedBits(*decoder);
  EXPECT_EQ(values(), (std::vector<int16_t>{48 | 6, 17 | 6, 0, 0}));
}

TEST_F(OneBand, AnEndlessRunCodeStaysPastTheEndOfTheList) {
  // 70 zero prefix/data pairs would overflow a 64-bit run length and wrap it to 0.
  std::string bits = "0001 0";
  for (int i = 0; i < 70; ++i) bits += " 00";
  bits += " 1 000000";
  begin(4, bits);
  plane1();
  EXPECT_EQ(values(), (std::vector<int16_t>(4, 0)));
}

TEST(SqzPasses, StartPassesOfTheBaseColourMap) {
  SqzHeader map{kSqzOklab, 1, 1648, 1168, 7, 3, 1};
  EXPECT_EQ(sqzStartPass(map, 0, 0, 0), 0);
  EXPECT_EQ(sqzStartPass(map, 0, 6, 3), 8);
  EXPECT_EQ(sqzStartPass(map, 1, 0, 0), 2);
  EXPECT_EQ(sqzStartPass(map, 2, 0, 0), 2);
  EXPECT_EQ(sqzStartPass(map, 1, 6, 3), 10);
  EXPECT_EQ(sqzStartPass(map, 2, 6, 3), 10);
  map.chromaDelay = 0;
  EXPECT_EQ(sqzStartPass(map, 1, 0, 0), 1);
  EXPECT_EQ(sqzStartPass(map, 1, 0, 3), 3);
  EXPECT_EQ(sqzStartPass(map, 2, 3, 1), 5);
  EXPECT_EQ(sqzStartPass(map, 0, 3, 1), 4);
  EXPECT_EQ(sqzStartPass(map, 0, 3, 3), 5);
}

TEST(SqzPasses, LumaCoarseToFineThenAlternatingChroma) {
  SqzHeader header{kSqzYCoCgR, 0, 64, 64, 2, 3, 0};
  SqzBandRef order[kSqzMaxBands];
  ASSERT_EQ(sqzPassOrder(header, order), 21);
  const int expected[21][3] = {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 0, 3}, {0, 1, 1}, {0, 1, 2}, {0, 1, 3},
                               {1, 0, 0}, {2, 0, 0}, {1, 0, 1}, {2, 0, 1}, {1, 0, 2}, {2, 0, 2}, {1, 0, 3},
                               {2, 0, 3}, {1, 1, 1}, {2, 1, 1}, {1, 1, 2}, {2, 1, 2}, {1, 1, 3}, {2, 1, 3}};
  for (int i = 0; i < 21; ++i) {
    EXPECT_EQ(order[i].channel, expected[i][0]) << i;
    EXPECT_EQ(order[i].level, expected[i][1]) << i;
    EXPECT_EQ(order[i].band, expected[i][2]) << i;
  }
  header.colourMode = kSqzGrey;
  header.channels = 1;
  EXPECT_EQ(sqzPassOrder(header, order), 7);
}

TEST(SqzPasses, SchedulerReadsExactlyTheBitsTheEncoderWrites) {
  // 8 x 8 grey, one level, a single coefficient -1 at LL (0, 0). Pass 0: LL plane count 1,
  // sign 1 run 1, sign 0 run n = 16 past the end. Pass 1: HL and LH plane counts 0.
  // Pass 2: HH plane count 0. Four padding bits are never read.
  const std::vector<uint8_t> expected =
      bitsToBytes("10100101 0000000000000111 0000000000000111 00 000 00 0"
                  " 0001 1 1 0 000000001  0000 0000  0000  0000");
  std::vector<int16_t> plane(64, 0);
  plane[0] = -1;
  const int16_t* planes[1] = {plane.data()};
  SqzHeader header{kSqzGrey, kSqzScanRaster, 8, 8, 1, 1, 0};
  vexel::Vec<uint8_t> stream;
  SqzPlaneEnds planeEnds;
  ASSERT_EQ(encodeSqzCoefficients(header, planes, stream, &planeEnds), kSqzEncoded);
  EXPECT_EQ(std::vector<uint8_t>(stream.begin(), stream.end()), expected);
  const SqzPlaneEnd ends[] = {{64, 0}, {68, 1}, {72, 1}, {76, 2}};
  ASSERT_EQ(planeEnds.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(planeEnds[i].bit, ends[i].bit) << i;
    EXPECT_EQ(planeEnds[i].pass, ends[i].pass) << i;
  }

  SqzDecoder* decoder = static_cast<SqzDecoder*>(std::calloc(1, sizeof(SqzDecoder)));
  decoder->header = header;
  decoder->reader = {expected.data(), expected.data() + 6, expected.data() + expected.size(), 0};
  ASSERT_EQ(setupSubbands(*decoder), 0);
  EXPECT_EQ(decodePasses(*decoder), 0);
  EXPECT_EQ(decoder->reader.cur - expected.data(), 9);
  EXPECT_EQ(decoder->reader.bitPos, 4u);
  EXPECT_EQ(decoder->bands[0][0][0].planeCount, 1);
  for (int b = 1; b < 4; ++b) EXPECT_EQ(decoder->bands[0][0][b].planeCount, 0) << b;
  placeCoefficients(*decoder);
  EXPECT_EQ(decoder->planes[0][0], 3);  // magnitude 1, sign bit set
  for (int i = 1; i < 64; ++i) EXPECT_EQ(decoder->planes[0][i], 0) << i;
  releaseDecoder(*decoder);
  std::free(decoder);
}

}  // namespace
}  // namespace tinct::codecs
