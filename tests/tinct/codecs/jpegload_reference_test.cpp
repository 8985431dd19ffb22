// The decoder against libjpeg's own decode of libjpeg-made files.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tinct/codecs/jpeg_memory.h"
#include "tinct/codecs/jpeg_reference.h"

namespace {

using jpegtest::decodeMemory;
using jpegtest::decodeReference;
using jpegtest::EncodeOptions;
using jpegtest::encode;
using jpegtest::Image;
using jpegtest::makeImage;
using jpegtest::transcode;

struct Sampling {
  const char* name;
  int components, h, v;
};
constexpr Sampling kSamplings[] = {
    {"grey", 1, 1, 1}, {"444", 3, 1, 1}, {"422", 3, 2, 1}, {"440", 3, 1, 2}, {"420", 3, 2, 2}};

struct Size {
  int width, height;
};
constexpr Size kSizes[] = {{1, 1}, {1, 29}, {29, 1}, {17, 9}, {64, 48}, {83, 61}};

int maxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  int worst = 0;
  for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
  return worst;
}

double psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += double(a[i] - b[i]) * double(a[i] - b[i]);
  if (sum == 0) return 99;
  return 10 * std::log10(255.0 * 255.0 / (sum / double(a.size())));
}

EncodeOptions optionsFor(const Sampling& s) {
  EncodeOptions o;
  o.hSampling = s.h;
  o.vSampling = s.v;
  return o;
}

// Our decode against libjpeg's: +-1 for grey, +-2 for replicated chroma, 38 dB for 4:2:0,
// whose chroma we upsample in the frequency domain where libjpeg replicates.
void expectMatchesReference(const std::vector<uint8_t>& file, const Sampling& s,
                            const std::string& what) {
  SCOPED_TRACE(what);
  const Image reference = decodeReference(file);
  ASSERT_FALSE(reference.pixels.empty());
  const jpegtest::Decoded ours = decodeMemory(file);
  ASSERT_TRUE(ours.ok) << "error " << ours.error;
  ASSERT_EQ(ours.width, reference.width);
  ASSERT_EQ(ours.height, reference.height);
  ASSERT_EQ(ours.components, reference.components);
  ASSERT_EQ(ours.pixels.size(), reference.pixels.size());
  if (s.h == 2 && s.v == 2) {
    EXPECT_GE(psnr(ours.pixels, reference.pixels), 38.0);
  } else {
    EXPECT_LE(maxDifference(ours.pixels, reference.pixels), s.components == 1 ? 1 : 2);
  }
}

TEST(JpegAgainstLibjpeg, EverySamplingAndOddSize) {
  for (const Sampling& s : kSamplings) {
    for (const Size& size : kSizes) {
      const Image image = makeImage(size.width, size.height, s.components, 7);
      EncodeOptions baseline = optionsFor(s);
      EncodeOptions optimised = baseline;
      optimised.optimize = true;
      EncodeOptions progressive = baseline;
      progressive.progressive = true;
      EncodeOptions restarts = baseline;
      restarts.restartInterval = 2;
      const std::string name = std::string(s.name) + " " + std::to_string(size.width) + "x" +
                               std::to_string(size.height);
      expectMatchesReference(encode(image, baseline), s, name + " baseline");
      expectMatchesReference(encode(image, optimised), s, name + " optimised");
      expectMatchesReference(encode(image, progressive), s, name + " progressive");
      expectMatchesReference(encode(image, restarts), s, name + " restarts");
    }
  }
}

TEST(JpegAgainstLibjpeg, EditorSizedImages) {
  const Image colour = makeImage(1024, 768, 3, 3);
  EncodeOptions baseline;
  baseline.quality = 92;
  expectMatchesReference(encode(colour, baseline), kSamplings[1], "1024x768 444 baseline");
  EncodeOptions progressive420;
  progressive420.hSampling = progressive420.vSampling = 2;
  progressive420.progressive = true;
  expectMatchesReference(encode(colour, progressive420), kSamplings[4], "1024x768 420 progressive");
}

}  // namespace
