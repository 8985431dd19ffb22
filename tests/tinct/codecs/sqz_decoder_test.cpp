/*
 * Pins down the decoder's public entry point: its result codes, the size it reports and the bytes
 * it writes. Streams are a hand-packed six-byte header plus payload bytes, except for one that
 * comes from the encoder. A size query answers kSqzOutputTooSmall when the header is accepted, so
 * that code often stands for success here. The size argument works both ways, capacity in and
 * required bytes out, so some checks depend on the value left by the call before.
 */
#include "tinct/codecs/sqz.h"

#include <gtest/gtest.h>

#include <vector>

#include "sqz_encoder.h"
#include "tinct/codecs/sqz_scan.h"
#include "sqz_test_bits.h"

namespace tinct::codecs {
namespace {

using namespace tinct::encode;

using testing::bitsToBytes;

// Packs 48 bits, most significant byte first: the marker, width - 1 and height - 1 in 16 bits
// each, then mode (2 bits), levels - 1 (3), scan (2) and delay (1). Nothing is masked, so a value
// too large for its field spills into the next one up; 65536 is the largest side that fits.
std::vector<uint8_t> headerBytes(uint64_t w, uint64_t h, uint32_t mode, uint64_t levels, uint32_t scan, uint32_t delay) {
  uint64_t bits = (uint64_t(0xA5) << 40) | ((w - 1) << 24) | ((h - 1) << 8) | (uint64_t(mode) << 6) |
                  ((levels - 1) << 3) | (uint64_t(scan) << 1) | delay;
  std::vector<uint8_t> out;
  for (int i = 5; i >= 0; --i) out.push_back(uint8_t(bits >> (8 * i)));
  return out;
}

int query(const std::vector<uint8_t>& stream, uint64_t& size, SqzHeader* header = nullptr) {
  // A null output goes with a capacity of 0; ResultCodes expects a null output with capacity 64 to
  // be refused.
  size = 0;
  return decodeSQZ(stream.data(), nullptr, 0, stream.size(), &size, header);
}

TEST(SqzDecoder, BaseColourMapHeader) {
  // 1647 is 0x066F and 1167 is 0x048F. The byte 0xB3 splits into 10 110 01 1: mode 2, 7 levels,
  // scan 1, delay 1.
  std::vector<uint8_t> stream = {0xA5, 0x06, 0x6F, 0x04, 0x8F, 0xB3, 0x00};
  EXPECT_EQ(headerBytes(1648, 1168, kSqzOklab, 7, 1, 1), std::vector<uint8_t>(stream.begin(), stream.begin() + 6));
  SqzHeader header{};
  uint64_t size;
  ASSERT_EQ(query(stream, size, &header), kSqzOutputTooSmall);
  EXPECT_EQ(size, 1648u * 1168u * 3u);
  EXPECT_EQ(header.width, 1648u);
  EXPECT_EQ(header.height, 1168u);
  EXPECT_EQ(header.colourMode, uint32_t(kSqzOklab));
  EXPECT_EQ(header.levels, 7u);
  EXPECT_EQ(header.scanOrder, 1u);
  EXPECT_EQ(header.channels, 3u);
  EXPECT_EQ(header.chromaDelay, 1u);
}

TEST(SqzDecoder, OnePayloadByteOfZerosDecodesToZeroCoefficients) {
  struct Case {
    uint32_t mode;
    std::vector<uint8_t> pixel;
  };
  for (const Case& c : {Case{kSqzGrey, {128}}, Case{kSqzOklab, {98, 98, 98}}, Case{kSqzYCoCgR, {128, 128, 128}}}) {
    std::vector<uint8_t> stream = headerBytes(16, 8, c.mode, 1, 0, 0);
    // Eight zero bits hold two 4-bit plane counts of 0; the other subbands meet the end of the
    // data and stay zero as well.
    stream.push_back(0);
    const uint64_t n = c.pixel.size();
    // The prefill of 1 differs from each expected pixel value, so a byte left unwritten fails the
    // comparison.
    std::vector<uint8_t> out(16 * 8 * n, 1);
    uint64_t size = out.size();
    ASSERT_EQ(decodeSQZ(stream.data(), out.data(), uint32_t(16 * n), stream.size(), &size, nullptr), kSqzOk);
    for (uint64_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], c.pixel[i % n]) << "mode " << c.mode;
  }
}

TEST(SqzDecoder, ResultCodes) {
  const std::vector<uint8_t> ok = [] {
    auto s = headerBytes(8, 8, kSqzGrey, 1, 0, 0);
    s.push_back(0);
    return s;
  }();
  std::vector<uint8_t> out(64);
  uint64_t size = 64;
  EXPECT_EQ(decodeSQZ(nullptr, out.data(), 8, 7, &size, nullptr), kSqzInvalid);
  EXPECT_EQ(decodeSQZ(ok.data(), out.data(), 8, ok.size(), nullptr, nullptr), kSqzInvalid);
  EXPECT_EQ(decodeSQZ(ok.data(), nullptr, 8, ok.size(), &size, nullptr), kSqzInvalid);
  EXPECT_EQ(decodeSQZ(ok.data(), out.data(), 8, 6, &size, nullptr), kSqzInvalid);  // header only
  EXPECT_EQ(decodeSQZ(ok.data(), out.data(), 8, 3, &size, nullptr), kSqzInvalid);  // cut inside it
  EXPECT_EQ(decodeSQZ(ok.data(), out.data(), 8, 0, &size, nullptr), kSqzInvalid);
  std::vector<uint8_t> notSqz = ok;
  notSqz[0] = 0xA4;
  EXPECT_EQ(decodeSQZ(notSqz.data(), out.data(), 8, notSqz.size(), &size, nullptr), kSqzInvalid);
  // Passes only if the refused calls above left size at 64 or more.
  EXPECT_EQ(decodeSQZ(ok.data(), out.data(), 8, ok.size(), &size, nullptr), kSqzOk);

  struct Limit {
    uint64_t w, h, levels;
    int result;
  };
  // The accepted cases have a smaller side of at least 8 << (levels - 1) and no side above 65535:
  // 16 allows 2 levels but not 3, and 1024 allows 8 where 1023 does not.
  const Limit limits[] = {
      {8, 8, 1, kSqzOutputTooSmall},     {8, 15, 2, kSqzUnsupported},  {16, 16, 2, kSqzOutputTooSmall},
      {16, 16, 3, kSqzUnsupported},      {65536, 8, 1, kSqzUnsupported}, {8, 7, 1, kSqzUnsupported},
      {7, 8, 1, kSqzUnsupported},        {1024, 2000, 8, kSqzOutputTooSmall}, {1023, 2000, 8, kSqzUnsupported},
      {65535, 8, 1, kSqzOutputTooSmall},
  };
  for (const Limit& l : limits) {
    auto s = headerBytes(l.w, l.h, kSqzGrey, l.levels, 0, 0);
    s.push_back(0);
    uint64_t q;
    EXPECT_EQ(query(s, q), l.result) << l.w << "x" << l.h << " levels " << l.levels;
  }
}

TEST(SqzDecoder, OutputIsCheckedAgainstThePitchAndOnlyWrittenOnSuccess) {
  auto s = headerBytes(8, 8, kSqzGrey, 1, 0, 0);
  s.push_back(0);
  SqzHeader header{};
  uint64_t size = 0;
  ASSERT_EQ(query(s, size, &header), kSqzOutputTooSmall);
  EXPECT_EQ(size, 64u);
  EXPECT_EQ(header.width, 8u);

  // The last row needs only its 8 pixels, not a full pitch: 7 * 12 + 8 = 92 bytes.
  std::vector<uint8_t> out(7 * 12 + 8, 0xEE);
  size = 63;
  EXPECT_EQ(decodeSQZ(s.data(), out.data(), 8, s.size(), &size, nullptr), kSqzOutputTooSmall);
  EXPECT_EQ(size, 64u);
  size = 64;  // enough for packed rows, not for rows 12 bytes apart
  EXPECT_EQ(decodeSQZ(s.data(), out.data(), 12, s.size(), &size, nullptr), kSqzOutputTooSmall);
  EXPECT_EQ(size, 7u * 12 + 8);
  for (uint8_t b : out) ASSERT_EQ(b, 0xEE);
  // size still holds the 92 reported by the refused call, which is exactly enough.
  EXPECT_EQ(decodeSQZ(s.data(), out.data(), 12, s.size(), &size, nullptr), kSqzOk);
  for (uint64_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i], i % 12 < 8 ? 128 : 0xEE) << i;
}

TEST(SqzDecoder, HugeHeadersAreRefusedBeforeAllocating) {
  // Seven bytes asking for 65535 x 65535 x 3: about 128 GB of decoder state.
  auto s = headerBytes(65535, 65535, kSqzYCoCgR, 8, 3, 0);
  s.push_back(0);
  uint64_t size = 0;
  // Even a pure query is refused, and size keeps its 0, so a caller gets no byte count to
  // allocate.
  EXPECT_EQ(query(s, size), kSqzOutOfMemory);
  EXPECT_EQ(size, 0u);
  // The largest colour image within the bound still answers the query.
  auto within = headerBytes(7680, 7680, kSqzYCoCgR, 8, 3, 0);
  within.push_back(0);
  EXPECT_EQ(query(within, size), kSqzOutputTooSmall);
  EXPECT_EQ(size, 7680u * 7680u * 3u);
}

TEST(SqzDecoder, PlaneFifteenKeepsItsSign) {
  // A magnitude of 16384 has its top bit in bit 15 of the sign-magnitude value; it must
  // decode as +16384 (a bright image), not as -16384.
  std::vector<int16_t> plane(64, 0);
  // Coefficients go straight to the encoder, with no pixels or wavelet step before it. 16384 is
  // 2^14, so it needs 15 magnitude planes.
  plane[0] = 16384;
  const int16_t* planes[1] = {plane.data()};
  SqzHeader header{kSqzGrey, kSqzScanRaster, 8, 8, 1, 1, 0};
  vexel::Vec<uint8_t> stream;
  ASSERT_EQ(encodeSqzCoefficients(header, planes, stream), kSqzEncoded);
  EXPECT_EQ(stream[6] >> 4, 15);  // plane count
  std::vector<uint8_t> out(64);
  uint64_t size = 64;
  ASSERT_EQ(decodeSQZ(stream.data(), out.data(), 8, stream.size(), &size, nullptr), kSqzOk);
  // The large positive value saturates to white; with the sign lost it would come out dark.
  EXPECT_EQ(out[0], 255);
}

TEST(SqzDecoder, GarbageAfterTheMarkerNeverEscapesItsBuffers) {
  uint32_t seed = 99;
  for (int trial = 0; trial < 200; ++trial) {
    // Odd trials ask for 2 levels, which needs both sides to be 16 or more: trial 1 (9 x 9) is
    // skipped below, trial 9 (17 x 17) is decoded.
    std::vector<uint8_t> s = headerBytes(8 + trial % 40, 8 + trial % 23, uint32_t(trial % 4), 1 + trial % 2, uint32_t(trial / 4 % 4), trial % 2);
    for (int i = 0; i < 40 + trial; ++i) {
      // The seed carries on across trials, so each run repeats the same payloads.
      seed = seed * 1103515245u + 12345u;
      s.push_back(uint8_t(seed >> 24));
    }
    uint64_t size = 0;
    SqzHeader header{};
    if (query(s, size, &header) != kSqzOutputTooSmall) continue;
    std::vector<uint8_t> out(size);
    const uint32_t pitch = uint32_t(header.width * header.channels);
    // Random payload bits are still expected to give kSqzOk, since running out of data or past a
    // list is not an error.
    EXPECT_EQ(decodeSQZ(s.data(), out.data(), pitch, s.size(), &size, nullptr), kSqzOk);
  }
}

}  // namespace
}  // namespace tinct::codecs
