// Decoded bytes of whole, cut and corrupted SQZ streams against recorded hashes: any
// change of the decoder's output, in any colour mode, scan order or place where the data
// ends, shows here. The decoder is integer arithmetic only, so one table serves every
// platform.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "sqz_encoder.h"
#include "sqz_test_image.h"
#include "tinct/codecs/sqz.h"

namespace tinct::codecs {
namespace {

using namespace tinct::encode;

using testing::makePicture;

struct Hash {
  uint64_t value = 1469598103934665603ull;  // FNV-1a
  void add(uint8_t b) { value = (value ^ b) * 1099511628211ull; }
  void add(const std::vector<uint8_t>& bytes) {
    for (uint8_t b : bytes) add(b);
  }
};

// Decodes the first `length` bytes and hashes the result code and the picture.
void hashDecode(const std::vector<uint8_t>& stream, uint64_t length, uint64_t w, uint64_t h, uint64_t channels,
                Hash& hash) {
  std::vector<uint8_t> out(w * h * channels, 0x5A);
  uint64_t size = out.size();
  const int result = decodeSQZ(stream.data(), out.data(), uint32_t(w * channels), length, &size, nullptr);
  hash.add(uint8_t(result));
  hash.add(out);
}

struct Size {
  uint64_t w, h, levels;
  int noise;
};

// Cuts near the start, at fractions of the stream and one byte short of its end.
std::vector<uint64_t> cutLengths(uint64_t n) {
  return {7, 9, 16, n / 8, n / 3, n / 2 + 1, 3 * n / 4, n - 1, n};
}

TEST(SqzDecodeHash, WholeAndCutStreamsOfEveryModeAndScanOrder) {
  // Large noise gives 15-plane coefficients and long run codes near the stream's end.
  const Size sizes[] = {{37, 21, 2, 4}, {130, 67, 3, 30}, {300, 200, 5, 8}, {64, 520, 4, 90}};
  const uint64_t expected[4][4] = {
      {0x966fe4dc466d6e2cull, 0xe653490bba88c1b7ull, 0x22e3919504eb6709ull, 0x2156760d40100152ull},
      {0xb2be01f121e5beddull, 0x6cf7d2af3c0695bbull, 0x077dd2be5734d0d4ull, 0x673112056dc87b9bull},
      {0xe7a39c4dfa79c500ull, 0x4d0bd9df29493d5bull, 0x7d00bc256f144385ull, 0xc2f7510eb1d99ee2ull},
      {0xd89445378e0f750bull, 0x8e4a614c6df6dd2aull, 0x4c584cf048c5989full, 0x8f5640463bd86f0full},
  };
  bool same = true;
  uint64_t actual[4][4];
  for (uint32_t mode = 0; mode < 4; ++mode) {
    const uint64_t channels = mode == kSqzGrey ? 1 : 3;
    for (uint32_t scan = 0; scan < 4; ++scan) {
      Hash hash;
      for (const Size& s : sizes) {
        const std::vector<uint8_t> pixels = makePicture(s.w, s.h, int(channels), uint32_t(s.w + mode), s.noise);
        vexel::Vec<uint8_t> encoded;
        const SqzEncodeOptions options{mode, scan, uint32_t(s.levels), (scan + s.levels) % 2 == 1};
        ASSERT_EQ(encodeSQZ(pixels.data(), s.w, s.h, s.w * channels, options, encoded), kSqzEncoded);
        const std::vector<uint8_t> stream(encoded.begin(), encoded.end());
        for (uint64_t length : cutLengths(stream.size())) hashDecode(stream, length, s.w, s.h, channels, hash);
      }
      actual[mode][scan] = hash.value;
      same = same && hash.value == expected[mode][scan];
    }
  }
  if (!same) {
    std::printf("new table:\n");
    for (auto& row : actual) std::printf("      {0x%016llxull, 0x%016llxull, 0x%016llxull, 0x%016llxull},\n",
                                         (unsigned long long)row[0], (unsigned long long)row[1],
                                         (unsigned long long)row[2], (unsigned long long)row[3]);
  }
  EXPECT_TRUE(same);
}

TEST(SqzDecodeHash, StreamsWithFlippedBytes) {
  // A valid stream with bytes flipped over its whole length: run codes that pass the end
  // of their list, planes that overflow, garbage read to the last byte.
  const uint64_t w = 96, h = 72;
  Hash hash;
  uint32_t seed = 5;
  for (uint32_t mode = 0; mode < 4; ++mode) {
    const uint64_t channels = mode == kSqzGrey ? 1 : 3;
    const std::vector<uint8_t> pixels = makePicture(w, h, int(channels), 3 + mode, 20);
    for (uint32_t scan = 0; scan < 4; ++scan) {
      vexel::Vec<uint8_t> encoded;
      ASSERT_EQ(encodeSQZ(pixels.data(), w, h, w * channels, {mode, scan, 3, scan == 1}, encoded), kSqzEncoded);
      for (int trial = 0; trial < 6; ++trial) {
        std::vector<uint8_t> stream(encoded.begin(), encoded.end());
        for (uint64_t i = 6 + uint64_t(trial) * 3; i < stream.size(); i += 17 + uint64_t(trial) * 40) {
          seed = seed * 1103515245u + 12345u;
          stream[i] ^= uint8_t(seed >> 24);
        }
        hashDecode(stream, stream.size(), w, h, channels, hash);
      }
    }
  }
  EXPECT_EQ(hash.value, 0xc42af770d35d5386ull) << std::hex << hash.value;
}

}  // namespace
}  // namespace tinct::codecs
