// The decoder against libjpeg's own decode of libjpeg-made files.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tinct/codecs/jpeg_fixtures.h"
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

// h and v are the luma sampling factors handed to the encoder. The name also serves as the prefix
// by which CommittedFixtures recognises a fixture's sampling.
struct Sampling {
  const char* name;
  int components, h, v;
};
// The order matters: tests below take entry 0 as grey, 1 as 4:4:4 and 4 as 4:2:0.
constexpr Sampling kSamplings[] = {
    {"grey", 1, 1, 1}, {"444", 3, 1, 1}, {"422", 3, 2, 1}, {"440", 3, 1, 2}, {"420", 3, 2, 2}};

struct Size {
  int width, height;
};
// Single rows and columns and odd sizes leave partly filled blocks at the edges, while 64 x 48
// divides evenly into 16 x 16 units.
constexpr Size kSizes[] = {{1, 1}, {1, 29}, {29, 1}, {17, 9}, {64, 48}, {83, 61}};

// b must be at least as long as a, since only a's length bounds the loop. Two empty images differ
// by 0, so callers have to check that there are pixels at all.
int maxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  int worst = 0;
  for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
  return worst;
}

double psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += double(a[i] - b[i]) * double(a[i] - b[i]);
  // Identical images would divide by zero below; 99 stands in for infinity and passes the
  // threshold.
  if (sum == 0) return 99;
  // A difference of 3 in every sample is a mean square of 9, which gives 10 * log10(65025 / 9),
  // about 38.6 dB and just above the 38 asked for.
  return 10 * std::log10(255.0 * 255.0 / (sum / double(a.size())));
}

EncodeOptions optionsFor(const Sampling& s) {
  EncodeOptions o;
  o.hSampling = s.h;
  o.vSampling = s.v;
  return o;
}

// Our decode against libjpeg's. Our transform runs over the rows first and libjpeg's over
// the columns first, so the samples differ by the rounding between the passes: at most 1,
// which the colour conversion can turn into 3. 4:2:0 needs 38 dB: we upsample its chroma in
// the frequency domain where libjpeg replicates.
void expectMatchesReference(const std::vector<uint8_t>& file, const Sampling& s,
                            const std::string& what) {
  SCOPED_TRACE(what);
  const Image reference = decodeReference(file);
  // An empty reference means libjpeg produced nothing, and comparing against it would prove
  // nothing. A failed ASSERT leaves only this helper, so the caller goes on to its next file.
  ASSERT_FALSE(reference.pixels.empty());
  const jpegtest::Decoded ours = decodeMemory(file);
  ASSERT_TRUE(ours.ok) << "error " << ours.error;
  EXPECT_FALSE(ours.truncated);
  ASSERT_EQ(ours.width, reference.width);
  ASSERT_EQ(ours.height, reference.height);
  ASSERT_EQ(ours.components, reference.components);
  // The sizes must agree before the comparisons, which index both buffers by the length of the
  // first.
  ASSERT_EQ(ours.pixels.size(), reference.pixels.size());
  if (s.h == 2 && s.v == 2) {
    EXPECT_GE(psnr(ours.pixels, reference.pixels), 38.0);
  } else {
    EXPECT_LE(maxDifference(ours.pixels, reference.pixels), s.components == 1 ? 1 : 3);
  }
}

TEST(JpegAgainstLibjpeg, EverySamplingAndOddSize) {
  for (const Sampling& s : kSamplings) {
    for (const Size& size : kSizes) {
      const Image image = makeImage(size.width, size.height, s.components, 7);
      // The variants copy the baseline options and change one setting each, so a failure points at
      // that setting.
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

// Scan scripts of our own: per-component DC scans, spectral bands and several refinement
// levels (successive approximation) of DC and AC.
std::vector<jpeg_scan_info> customScript(int components) {
  std::vector<jpeg_scan_info> scans;
  auto add = [&](std::initializer_list<int> ids, int ss, int se, int ah, int al) {
    // Value initialisation zeroes the component slots that the scan doesn't use.
    jpeg_scan_info s{};
    s.comps_in_scan = int(ids.size());
    int i = 0;
    for (int id : ids) s.component_index[i++] = id;
    s.Ss = ss;
    s.Se = se;
    s.Ah = ah;
    s.Al = al;
    scans.push_back(s);
  };
  if (components == 1) {
    // Each refinement must name the previous scan's Al as its Ah and go down one bit. DC goes 2,
    // 1, 0. The band 1 to 5 starts at 3 and the band 6 to 63 at 2, so the scan with 3, 2 levels
    // them before 1 to 63 can be refined as one band.
    add({0}, 0, 0, 0, 2);
    add({0}, 1, 5, 0, 3);
    add({0}, 6, 63, 0, 2);
    add({0}, 1, 5, 3, 2);
    add({0}, 0, 0, 2, 1);
    add({0}, 1, 63, 2, 1);
    add({0}, 0, 0, 1, 0);
    add({0}, 1, 63, 1, 0);
    return scans;
  }
  // DC scans may hold several components, but progressive AC scans only one, so components 1 and 2
  // share their DC scan and get separate AC scans. Component 2 comes before 1 there, so the
  // decoder can't rely on component order.
  add({0}, 0, 0, 0, 1);
  add({1, 2}, 0, 0, 0, 1);
  add({0}, 1, 5, 0, 2);
  add({2}, 1, 63, 0, 1);
  add({1}, 1, 63, 0, 1);
  add({0}, 6, 63, 0, 2);
  add({0}, 1, 63, 2, 1);
  // One interleaved scan refines the DC of all three components, which works because all of them
  // stopped at Al = 1.
  add({0, 1, 2}, 0, 0, 1, 0);
  add({1}, 1, 63, 1, 0);
  add({2}, 1, 63, 1, 0);
  add({0}, 1, 63, 1, 0);
  return scans;
}

TEST(JpegAgainstLibjpeg, SameCoefficientsGiveIdenticalPixels) {
  for (const Sampling& s : kSamplings) {
    SCOPED_TRACE(s.name);
    const Image image = makeImage(67, 45, s.components, 11);
    EncodeOptions base = optionsFor(s);
    base.quality = 95;
    const std::vector<uint8_t> baseline = encode(image, base);
    // Our own decode of the baseline file is the yardstick here, not libjpeg's, so no tolerance is
    // needed and the pixels must match exactly.
    const jpegtest::Decoded expected = decodeMemory(baseline);
    ASSERT_TRUE(expected.ok);

    EncodeOptions optimised, progressive, custom, restartsEveryMcu, restartsProgressive;
    optimised.optimize = true;
    progressive.progressive = true;
    custom.scans = customScript(s.components);
    restartsEveryMcu.restartInterval = 1;
    restartsProgressive.progressive = true;
    restartsProgressive.restartInterval = 3;
    const struct {
      const char* name;
      EncodeOptions options;
    } variants[] = {{"optimised", optimised},
                    {"progressive", progressive},
                    {"custom scans", custom},
                    {"restart every MCU", restartsEveryMcu},
                    {"progressive with restarts", restartsProgressive}};
    for (const auto& v : variants) {
      SCOPED_TRACE(v.name);
      // Transcoding starts from the baseline file rather than the image, so the variants aren't
      // quantised anew from pixels.
      const std::vector<uint8_t> file = transcode(baseline, v.options);
      ASSERT_FALSE(file.empty());
      // A variant identical to the baseline file would pass without exercising another decoding
      // path.
      ASSERT_NE(file, baseline);
      const jpegtest::Decoded d = decodeMemory(file);
      ASSERT_TRUE(d.ok) << d.error;
      EXPECT_EQ(d.pixels, expected.pixels);
    }
  }
}

TEST(JpegAgainstLibjpeg, FlatChroma420MatchesReplication) {
  EncodeOptions o;
  o.hSampling = o.vSampling = 2;
  for (bool progressive : {false, true}) {
    o.progressive = progressive;
    const std::vector<uint8_t> file = encode(makeImage(75, 53, 3, 5, true), o);
    const jpegtest::Decoded d = decodeMemory(file);
    ASSERT_TRUE(d.ok);
    // With flat chroma, upsampling in the frequency domain and replication agree, so 4:2:0 can be
    // held to the per-sample limit of 3 instead of the PSNR.
    EXPECT_LE(maxDifference(d.pixels, decodeReference(file).pixels), 3);
  }
}

TEST(JpegAgainstLibjpeg, RgbCodedColourIsNotConverted) {
  // As cjpeg -rgb writes them: an Adobe segment with transform 0, or only the component
  // names R, G, B.
  for (bool adobe : {true, false}) {
    SCOPED_TRACE(adobe ? "Adobe segment" : "component names");
    EncodeOptions o;
    o.rgb = true;
    // The JFIF segment is left out because it would declare the data to be YCbCr.
    o.jfif = false;
    o.adobeMarker = adobe;
    const std::vector<uint8_t> file = encode(makeImage(37, 21, 3, 8), o);
    const Image reference = decodeReference(file);
    const jpegtest::Decoded ours = decodeMemory(file);
    ASSERT_TRUE(ours.ok) << ours.error;
    ASSERT_EQ(ours.pixels.size(), reference.pixels.size());
    // Without colour conversion the transform's rounding difference of 1 is not amplified.
    EXPECT_LE(maxDifference(ours.pixels, reference.pixels), 1);
  }
}

TEST(JpegAgainstLibjpeg, RequestedComponents) {
  const std::vector<uint8_t> colour = encode(makeImage(21, 13, 3, 2), EncodeOptions{});
  const std::vector<uint8_t> grey = encode(makeImage(21, 13, 1, 2), EncodeOptions{});
  const jpegtest::Decoded rgb = decodeMemory(colour, 3);
  const jpegtest::Decoded rgba = decodeMemory(colour, 4);
  const jpegtest::Decoded luma = decodeMemory(colour, 1);
  ASSERT_TRUE(rgb.ok && rgba.ok && luma.ok);
  EXPECT_LE(maxDifference(rgb.pixels, decodeReference(colour).pixels), 3);
  EXPECT_EQ(luma.components, 3);  // the frame's count, whatever was delivered
  for (size_t i = 0; i < luma.pixels.size(); ++i) {
    const uint8_t* p = &rgb.pixels[3 * i];
    EXPECT_EQ(rgba.pixels[4 * i + 0], p[0]);
    EXPECT_EQ(rgba.pixels[4 * i + 1], p[1]);
    EXPECT_EQ(rgba.pixels[4 * i + 2], p[2]);
    EXPECT_EQ(rgba.pixels[4 * i + 3], 255);
    // The weights add up to 65536, so equal R, G and B return unchanged, and 32768 rounds to
    // nearest. The exact match also fixes that luma is computed from the converted RGB, not taken
    // from the Y samples.
    EXPECT_EQ(luma.pixels[i], (19595 * p[0] + 38470 * p[1] + 7471 * p[2] + 32768) >> 16);
  }
  // A request of -1 delivers the file's own count, here one byte per pixel, which the replicated
  // versions are measured against.
  const jpegtest::Decoded g = decodeMemory(grey, -1);
  const jpegtest::Decoded g3 = decodeMemory(grey, 3);
  const jpegtest::Decoded g4 = decodeMemory(grey, 4);
  ASSERT_TRUE(g.ok && g3.ok && g4.ok);
  EXPECT_EQ(g.components, 1);
  for (size_t i = 0; i < g.pixels.size(); ++i) {
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(g3.pixels[3 * i + c], g.pixels[i]);
      EXPECT_EQ(g4.pixels[4 * i + c], g.pixels[i]);
    }
    EXPECT_EQ(g4.pixels[4 * i + 3], 255);
  }
}

TEST(JpegAgainstLibjpeg, InputInSmallPiecesDecodesTheSame) {
  // Reads of a few bytes put buffer ends inside markers, stuffed bytes and segments.
  EncodeOptions o;
  o.restartInterval = 2;
  for (bool progressive : {false, true}) {
    o.progressive = progressive;
    const std::vector<uint8_t> file = encode(makeImage(40, 24, 3, 9), o);
    const jpegtest::Decoded whole = decodeMemory(file);
    ASSERT_TRUE(whole.ok);
    for (int32_t chunk : {1, 2, 3, 7, 8191}) {
      SCOPED_TRACE(chunk);
      // The whole-file decode is the yardstick; with a chunk of 1 every marker and length field is
      // split between reads.
      const jpegtest::Decoded pieces = decodeMemory(file.data(), file.size(), -1, chunk);
      ASSERT_TRUE(pieces.ok) << pieces.error;
      EXPECT_EQ(pieces.pixels, whole.pixels);
    }
  }
}

TEST(JpegAgainstLibjpeg, TruncatedBaselineDecodesWithTheRestFlat) {
  const std::vector<uint8_t> file = encode(makeImage(64, 64, 1, 4), EncodeOptions{});
  // Half the file still contains all the headers, so the cut falls in the coded data and the
  // decode succeeds with the truncated flag set.
  const std::vector<uint8_t> cut(file.begin(), file.begin() + long(file.size() / 2));
  const jpegtest::Decoded d = decodeMemory(cut);
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_TRUE(d.truncated);
  // The last block row comes only from the fill: every 8 x 8 block in it is one value.
  for (int bx = 0; bx < 8; ++bx)
    for (int y = 56; y < 64; ++y)
      for (int x = 0; x < 8; ++x)
        EXPECT_EQ(d.pixels[size_t(y) * 64 + 8 * bx + x], d.pixels[56 * 64 + 8 * bx]);
}

TEST(JpegAgainstLibjpeg, ProgressiveFileCutAnywhereSaysSo) {
  EncodeOptions o;
  o.progressive = true;
  const std::vector<uint8_t> file = encode(makeImage(48, 40, 3, 6), o);
  // Also right before the last scan header: the file then ends between segments.
  size_t lastScan = 0;
  // The last match wins. Inside coded data an 0xFF byte is followed by a stuffed 0, so the pair FF
  // DA can't occur there by chance.
  for (size_t i = 0; i + 1 < file.size(); ++i)
    if (file[i] == 0xFF && file[i + 1] == 0xDA) lastScan = i;
  // Cutting two bytes removes just the end marker: all the coded data is there, yet the file must
  // still be reported as truncated.
  for (size_t cut : {file.size() / 3, file.size() * 2 / 3, file.size() - 2, lastScan}) {
    SCOPED_TRACE(cut);
    const jpegtest::Decoded d = decodeMemory(file.data(), cut);
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_TRUE(d.truncated);
  }
}

TEST(JpegAgainstLibjpeg, JfifAndExifDensities) {
  EncodeOptions jfifCm;
  jfifCm.densityUnit = 2;
  // 28 dots per centimetre are 28 * 2.54 = 71.12 dots per inch.
  jfifCm.xDensity = jfifCm.yDensity = 28;
  EncodeOptions skyboxLike;  // JFIF 72 dpi and a big-endian EXIF block
  // The last four bytes are the offset of the first directory; it is zero, so the block holds no
  // density entries.
  skyboxLike.app1 = {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 0};
  EncodeOptions none;
  none.jfif = false;
  const Image image = makeImage(9, 9, 3, 1);
  const jpegtest::Decoded a = decodeMemory(encode(image, jfifCm));
  const jpegtest::Decoded b = decodeMemory(encode(image, skyboxLike));
  const jpegtest::Decoded c = decodeMemory(encode(image, none));
  ASSERT_TRUE(a.ok && b.ok && c.ok);
  EXPECT_NEAR(a.dpi, 71.12f, 0.01f);
  EXPECT_EQ(a.aspectRatio, 1.0f);
  EXPECT_EQ(b.dpi, 72.0f);
  EXPECT_EQ(b.aspectRatio, 1.0f);
  // NaN marks a density that the file doesn't give. It compares unequal even to itself, so isnan
  // is the only usable check.
  EXPECT_TRUE(std::isnan(c.dpi));
  EXPECT_TRUE(std::isnan(c.aspectRatio));
}

TEST(JpegAgainstLibjpeg, CommittedFixtures) {
  for (int i = 0; i < kJpegFixturesCount; ++i) {
    const std::vector<uint8_t> file(kJpegFixtures[i].data,
                                    kJpegFixtures[i].data + kJpegFixtures[i].size);
    const std::string name = kJpegFixtures[i].name;
    // RGB-coded fixtures have no colour conversion: grey's tolerance holds for them.
    const Sampling* s = &kSamplings[0];
    // rfind with position 0 tests for a prefix. No sampling name is a prefix of another, so at
    // most one entry matches, and grey stays if none does.
    for (const Sampling& candidate : kSamplings)
      if (name.rfind(candidate.name, 0) == 0) s = &candidate;
    expectMatchesReference(file, *s, name);
  }
}

}  // namespace
