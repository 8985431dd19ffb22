// Encoder to decoder: lossless modes exact, lossy colour modes within their transform's
// error, and every prefix of a stream a coarser picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "tinct/codecs/sqz.h"
#include "tinct/codecs/sqz_bitplane.h"
#include "tinct/codecs/sqz_colour.h"
#include "sqz_encoder.h"
#include "sqz_test_image.h"

namespace tinct::codecs {
namespace {

using namespace tinct::encode;

using testing::makePicture;

std::vector<uint8_t> encode(const std::vector<uint8_t>& pixels, uint64_t w, uint64_t h, const SqzEncodeOptions& o,
                            SqzPlaneEnds* planeEnds = nullptr) {
  const uint64_t channels = o.colourMode == kSqzGrey ? 1 : 3;
  vexel::Vec<uint8_t> stream;
  EXPECT_EQ(encodeSQZ(pixels.data(), w, h, w * channels, o, stream, planeEnds), kSqzEncoded);
  return std::vector<uint8_t>(stream.begin(), stream.end());
}

int decode(const std::vector<uint8_t>& stream, uint64_t length, uint64_t w, uint64_t channels, std::vector<uint8_t>& out) {
  uint64_t size = out.size();
  return decodeSQZ(stream.data(), out.data(), uint32_t(w * channels), length, &size, nullptr);
}

struct Size {
  uint64_t w, h;
};

TEST(SqzRoundTrip, LosslessModesAreExactForEveryScanOrderAndLevelCount) {
  for (uint32_t mode : {kSqzGrey, kSqzYCoCgR}) {
    const uint64_t channels = mode == kSqzGrey ? 1 : 3;
    for (Size s : {Size{8, 8}, Size{9, 13}, Size{37, 21}, Size{64, 48}, Size{130, 67}}) {
      const std::vector<uint8_t> pixels = makePicture(s.w, s.h, int(channels), uint32_t(s.w));
      for (uint32_t scan = 0; scan < 4; ++scan)
        for (uint32_t levels = 1; levels <= sqzMaxLevels(s.w, s.h); ++levels)
          for (bool delay : {false, true}) {
            std::vector<uint8_t> stream = encode(pixels, s.w, s.h, {mode, scan, levels, delay});
            std::vector<uint8_t> out(pixels.size());
            ASSERT_EQ(decode(stream, stream.size(), s.w, channels, out), kSqzOk);
            ASSERT_EQ(out, pixels) << "mode " << mode << " " << s.w << "x" << s.h << " scan " << scan
                                   << " levels " << levels << " delay " << delay;
          }
    }
  }
}

TEST(SqzRoundTrip, FullSizeImagesAreExact) {
  const uint64_t w = 1648, h = 1168;
  struct Case {
    uint32_t mode, scan, levels;
  };
  std::vector<Case> cases;
  for (uint32_t levels = 1; levels <= 8; ++levels) cases.push_back({kSqzYCoCgR, 1, levels});
  for (uint32_t scan : {0u, 2u, 3u}) cases.push_back({kSqzYCoCgR, scan, 7});
  for (uint32_t scan = 0; scan < 4; ++scan) cases.push_back({kSqzGrey, scan, 8 - scan});
  for (const Case& c : cases) {
    const uint64_t channels = c.mode == kSqzGrey ? 1 : 3;
    // Little noise: the cost of a case grows with its stream.
    const std::vector<uint8_t> pixels = makePicture(w, h, int(channels), c.levels, 1);
    std::vector<uint8_t> stream = encode(pixels, w, h, {c.mode, c.scan, c.levels, true});
    std::vector<uint8_t> out(pixels.size());
    ASSERT_EQ(decode(stream, stream.size(), w, channels, out), kSqzOk);
    ASSERT_TRUE(out == pixels) << "mode " << c.mode << " scan " << c.scan << " levels " << c.levels;
  }
}

int worstError(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  int worst = 0;
  for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
  return worst;
}

TEST(SqzRoundTrip, LossyColourModesStayWithinTheirTransformError) {
  struct Case {
    uint32_t mode;
    int maxError;
  };
  for (Case c : {Case{kSqzOklab, 4}, Case{kSqzRotation, 2}}) {
    for (Size s : {Size{8, 8}, Size{61, 40}, Size{256, 200}}) {
      const std::vector<uint8_t> pixels = makePicture(s.w, s.h, 3, 5);
      for (uint32_t scan = 0; scan < 4; ++scan) {
        std::vector<uint8_t> stream = encode(pixels, s.w, s.h, {c.mode, scan, uint32_t(sqzMaxLevels(s.w, s.h)), true});
        std::vector<uint8_t> out(pixels.size());
        ASSERT_EQ(decode(stream, stream.size(), s.w, 3, out), kSqzOk);
        EXPECT_LE(worstError(out, pixels), c.maxError) << "mode " << c.mode << " " << s.w << "x" << s.h;
      }
    }
  }
}

TEST(SqzRoundTrip, EveryPrefixDecodesToAPicture) {
  const uint64_t w = 24, h = 20;
  for (uint32_t mode = 0; mode < 4; ++mode) {
    const uint64_t channels = mode == kSqzGrey ? 1 : 3;
    const std::vector<uint8_t> pixels = makePicture(w, h, int(channels), 11);
    for (uint32_t scan = 0; scan < 4; ++scan) {
      std::vector<uint8_t> stream = encode(pixels, w, h, {mode, scan, 2, scan % 2 == 1});
      std::vector<uint8_t> full(pixels.size());
      ASSERT_EQ(decode(stream, stream.size(), w, channels, full), kSqzOk);
      for (uint64_t length = 7; length < stream.size(); ++length) {
        std::vector<uint8_t> out(pixels.size());
        ASSERT_EQ(decode(stream, length, w, channels, out), kSqzOk) << "mode " << mode << " scan " << scan << " " << length;
      }
    }
  }
}

// The stream up to bit `end`, the rest of its last byte zero. When an even number of zero
// bits follows a whole pass, the decoder reads them as a plane count of 0, refinement bits
// of 0 or a sign and a run code cut after its prefix: nothing changes, so this is the
// picture of exactly the passes before the cut.
std::vector<uint8_t> cutAt(const std::vector<uint8_t>& stream, uint64_t end) {
  std::vector<uint8_t> out(stream.begin(), stream.begin() + ptrdiff_t((end + 7) / 8));
  if (end % 8) out.back() &= uint8_t(0xFF00 >> (end % 8));
  return out;
}

// Squared error of the decoded coefficients of every channel (sign-magnitude, as the passes
// leave them after the fill) against the encoder's.
double coefficientError(const SqzDecoder& decoder, const std::vector<int16_t>& truth) {
  double sum = 0;
  for (size_t i = 0; i < truth.size(); ++i) {
    const uint16_t v = uint16_t(decoder.coefficients[i]);
    const int32_t magnitude = v >> 1;
    const double d = double((v & 1) ? -magnitude : magnitude) - truth[i];
    sum += d * d;
  }
  return sum;
}

// The coefficient error never rises from one whole pass to the next, and the last pass
// leaves none. (In pixels it can: the 5/3 synthesis is not orthogonal, and on this picture
// the first detail planes raise the squared pixel error of the first pass by about 1%.)
TEST(SqzRoundTrip, WholePassesNeverAddCoefficientError) {
  int compared = 0;
  for (uint32_t mode = 0; mode < 4; ++mode) {
    const uint64_t channels = mode == kSqzGrey ? 1 : 3;
    for (Size s : {Size{48, 40}, Size{64, 64}, Size{33, 70}}) {
      const std::vector<uint8_t> pixels = makePicture(s.w, s.h, int(channels), uint32_t(s.h));
      for (uint32_t scan = 0; scan < 4; ++scan) {
        const SqzEncodeOptions options{mode, scan, 3, scan >= 2};
        SqzPlaneEnds planeEnds;
        const std::vector<uint8_t> stream = encode(pixels, s.w, s.h, options, &planeEnds);
        std::vector<int16_t> truth(s.w * s.h * channels);
        int16_t* planes[3] = {truth.data(), truth.data() + s.w * s.h, truth.data() + 2 * s.w * s.h};
        std::vector<uint8_t> copy = pixels;
        convertColour(planes, mode, s.w, s.h, copy.data(), s.w * channels, kSqzPixelsToPlanes);
        for (uint64_t c = 0; c < channels; ++c) forwardWavelet(planes[c], s.w, s.h, 3);

        auto errorOf = [&](const std::vector<uint8_t>& prefix) {
          SqzDecoder* decoder = static_cast<SqzDecoder*>(std::calloc(1, sizeof(SqzDecoder)));
          decoder->header = {mode, scan, s.w, s.h, 3, channels, options.chromaDelay ? 1u : 0u};
          decoder->reader = {prefix.data(), prefix.data() + 6, prefix.data() + prefix.size(), 0};
          EXPECT_EQ(setupSubbands(*decoder), 0);
          EXPECT_EQ(decodePasses(*decoder), 0);
          fillUndecodedBits(*decoder);
          placeCoefficients(*decoder);
          const double error = coefficientError(*decoder, truth);
          releaseDecoder(*decoder);
          std::free(decoder);
          return error;
        };
        double previous = 1e300;
        for (size_t i = 0; i < planeEnds.size(); ++i) {
          const uint64_t end = planeEnds[i].bit;
          const bool lastOfPass = i + 1 == planeEnds.size() || planeEnds[i + 1].pass != planeEnds[i].pass;
          if (!lastOfPass || (8 - end % 8) % 2 != 0) continue;
          const double error = errorOf(cutAt(stream, end));
          EXPECT_LE(error, previous) << "mode " << mode << " " << s.w << "x" << s.h << " scan " << scan
                                     << " pass " << planeEnds[i].pass;
          previous = error;
          ++compared;
        }
        EXPECT_EQ(errorOf(stream), 0) << "mode " << mode << " scan " << scan;
      }
    }
  }
  EXPECT_GT(compared, 100);
}

}  // namespace
}  // namespace tinct::codecs
