/*
 * Checks the two numeric stages between coefficients and pixels: the wavelet, which works in place
 * on a plane of 16-bit values, and the colour conversion between planes and 8-bit pixels. Each is
 * compared with a slow version written here in plain steps, with vectors worked out by hand, and
 * with a round trip through its opposite direction. A seeded generator supplies the random planes,
 * so a failure repeats on the next run. Both stages must give defined results for arbitrary 16-bit
 * input, which is why wrapping is part of what is expected.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "tinct/codecs/sqz_colour.h"
#include "sqz_encoder.h"
#include "tinct/codecs/sqz_wavelet.h"

namespace tinct::codecs {
namespace {

using namespace tinct::encode;

using Plane = std::vector<int16_t>;

// The state advances modulo 2^32. The lowest 8 bits are dropped because they repeat after short
// periods in this kind of generator, which leaves results from 0 to 2^24 - 1.
uint32_t lcg(uint32_t& state) {
  state = state * 1103515245u + 12345u;
  return state >> 8;
}

// The inverse written the plain way: whole columns, then whole rows, with explicit
// mirrored indices.
void referenceInverse(Plane& plane, int64_t width, int64_t height, int levels) {
  // Levels are undone from the coarsest to the finest, since each one produces the low-pass input
  // of the next. The sizes are halved rounding up: for width 37, n = 2 works on 19 and then 10
  // columns.
  for (int n = levels - 1; n >= 0; --n) {
    int64_t w = width, h = height;
    for (int i = 0; i < n; ++i) {
      w = (w + 1) / 2;
      h = (h + 1) / 2;
    }
    // The rows of level n lie 2^n plane rows apart, so vertically the bands are interleaved, even
    // rows low-pass and odd rows detail. Horizontally they are split instead, with the low-pass
    // half first.
    const int64_t stride = width << n;
    auto at = [&](int64_t x, int64_t r) -> int16_t& { return plane[size_t(r * stride + x)]; };
    // Reflects an index about the end sample without repeating it: -1 becomes 1, and len becomes
    // len - 2. This needs len to be at least 2.
    auto m = [](int64_t i, int64_t len) { return i < 0 ? -i : i > len - 1 ? 2 * (len - 1) - i : i; };
    for (int64_t x = 0; x < w; ++x) {
      std::vector<int32_t> v(size_t(h), 0);
      for (int64_t r = 0; r < h; ++r) v[size_t(r)] = at(x, r);
      // The even rows must be finished first, because the odd rows are predicted from their
      // corrected values. Sums are formed in 32 bits and only the result of a step is cut back to
      // 16, so overflow wraps at the same points for all inputs.
      for (int64_t r = 0; r < h; r += 2)
        v[size_t(r)] = int16_t(v[size_t(r)] - ((v[size_t(m(r - 1, h))] + v[size_t(m(r + 1, h))] + 2) >> 2));
      for (int64_t r = 1; r < h; r += 2)
        v[size_t(r)] = int16_t(v[size_t(r)] + ((v[size_t(m(r - 1, h))] + v[size_t(m(r + 1, h))]) >> 1));
      for (int64_t r = 0; r < h; ++r) at(x, r) = int16_t(v[size_t(r)]);
    }
    // For odd widths the low-pass half is one longer: w = 9 gives L = 5 and M = 4.
    const int64_t L = (w + 1) / 2, M = w / 2;
    for (int64_t r = 0; r < h; ++r) {
      // The row is copied out in full because the samples are written back interleaved; writing
      // position 2 * i in place would overwrite details not yet read.
      std::vector<int32_t> s(static_cast<size_t>(L)), d(static_cast<size_t>(M)), s2(s), d2(d);
      for (int64_t i = 0; i < L; ++i) s[size_t(i)] = at(i, r);
      for (int64_t i = 0; i < M; ++i) d[size_t(i)] = at(L + i, r);
      for (int64_t i = 0; i < L; ++i) {
        // At the left end the first detail serves as both neighbours. i reaches M only for an odd
        // width, and there the last detail is used twice.
        int32_t dl = d[size_t(i == 0 ? 0 : i - 1)], dr = d[size_t(i == M ? M - 1 : i)];
        s2[size_t(i)] = int16_t(s[size_t(i)] - ((dl + dr + 2) >> 2));
      }
      for (int64_t i = 0; i < M; ++i) {
        // For an even width the last detail has no low-pass sample to its right, so the last one
        // counts twice.
        int32_t sr = s2[size_t(i + 1 == L ? L - 1 : i + 1)];
        // Negating before and after the shift rounds the average up: a sum of 1 gives -1 >> 1 = -1
        // and so adds 1, where the vertical step adds 1 >> 1 = 0.
        d2[size_t(i)] = int16_t(d[size_t(i)] - ((-(s2[size_t(i)] + sr)) >> 1));
      }
      for (int64_t i = 0; i < L; ++i) at(2 * i, r) = int16_t(s2[size_t(i)]);
      for (int64_t i = 0; i < M; ++i) at(2 * i + 1, r) = int16_t(d2[size_t(i)]);
    }
  }
}

TEST(SqzWavelet, ZeroDetailsGiveNeighbourAveragesAndACopiedEnd) {
  // Low-pass row (10, 20, 30, 40) in every even row, all else 0: the odd rows predict the
  // same values, and each row then reconstructs the ceiling averages.
  Plane plane(64, 0);
  for (int r = 0; r < 8; r += 2)
    for (int i = 0; i < 4; ++i) plane[size_t(r * 8 + i)] = int16_t(10 * (i + 1));
  ASSERT_TRUE(inverseWavelet(plane.data(), 8, 8, 1));
  // The last 40 is the low-pass sample 40 averaged with itself, as nothing follows it.
  const int16_t expected[8] = {10, 15, 20, 25, 30, 35, 40, 40};
  for (int r = 0; r < 8; ++r)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(plane[size_t(r * 8 + x)], expected[x]) << r << "," << x;
}

TEST(SqzWavelet, HorizontalPredictionRoundsUpAndVerticalDown) {
  Plane row(64, 0);
  row[1] = 1;  // s = (0, 1, 0, 0) in row 0
  ASSERT_TRUE(inverseWavelet(row.data(), 8, 8, 1));
  const int16_t first[8] = {0, 1, 1, 1, 0, 0, 0, 0};
  for (int x = 0; x < 8; ++x) EXPECT_EQ(row[size_t(x)], first[x]);
  // Row 1 is predicted as (1 + 0) >> 1 = 0, so the single 1 never leaves row 0.
  for (int i = 8; i < 64; ++i) EXPECT_EQ(row[size_t(i)], 0) << i;

  Plane column(64, 0);
  column[2 * 8] = 1;  // even row 2 of column 0: the odd rows around it predict (0 + 1) >> 1 = 0
  ASSERT_TRUE(inverseWavelet(column.data(), 8, 8, 1));
  // Just column 0 is checked: in row 2 the horizontal step rounds (1 + 0) / 2 up and puts a 1 in
  // column 1 too.
  for (int r = 0; r < 8; ++r) EXPECT_EQ(column[size_t(r * 8)], r == 2 ? 1 : 0) << r;
}

TEST(SqzWavelet, OddWidthReadsTheLastDetailTwice) {
  // w = 9: L = 5, M = 4, the last sample is s'[4] = s[4] - ((d[3] + d[3] + 2) >> 2).
  Plane plane(9 * 8, 0);
  plane[4] = 100;
  plane[5 + 3] = 6;  // d[3]
  ASSERT_TRUE(inverseWavelet(plane.data(), 9, 8, 1));
  Plane expected(9 * 8, 0);
  expected[4] = 100;
  expected[8] = 6;
  referenceInverse(expected, 9, 8, 1);
  EXPECT_EQ(plane, expected);
  // Before the call this slot held d[3]; afterwards it holds the last sample of the row, 100 - (14
  // >> 2) = 97.
  EXPECT_EQ(plane[8], 100 - ((6 + 6 + 2) >> 2));
}

TEST(SqzWavelet, MatchesThePlainFormOnRandomPlanesAtEveryLevel) {
  const std::pair<int64_t, int64_t> sizes[] = {{8, 8}, {9, 13}, {13, 9}, {37, 21}, {64, 64}, {130, 67}, {257, 256}};
  uint32_t seed = 7;
  for (auto [w, h] : sizes) {
    const int maxLevels = int(sqzMaxLevels(uint64_t(w), uint64_t(h)));
    for (int levels = 1; levels <= maxLevels; ++levels) {
      Plane plane(size_t(w * h));
      // Full 16-bit range too, where every step wraps.
      for (auto& v : plane) v = int16_t(levels % 2 ? int32_t(lcg(seed) % 511) - 255 : int32_t(lcg(seed)));
      // Both transforms work in place, so the copy has to be taken before either runs.
      Plane reference = plane;
      referenceInverse(reference, w, h, levels);
      ASSERT_TRUE(inverseWavelet(plane.data(), uint64_t(w), uint64_t(h), uint64_t(levels)));
      ASSERT_EQ(plane, reference) << w << "x" << h << " levels " << levels;
    }
  }
}

// Each lifting step changes one half of the samples by an amount computed from the other half,
// which stays as it is. The opposite step can therefore recompute that amount and undo it modulo
// 2^16, whatever the values are.
TEST(SqzWavelet, ForwardIsTheExactInverseEvenWhereValuesWrap) {
  const std::pair<uint64_t, uint64_t> sizes[] = {{8, 8}, {9, 13}, {37, 21}, {1024, 17}, {130, 1030}};
  uint32_t seed = 3;
  for (auto [w, h] : sizes) {
    for (uint64_t levels = 1; levels <= sqzMaxLevels(w, h); ++levels) {
      Plane original(w * h);
      for (auto& v : original) v = int16_t(lcg(seed));
      Plane plane = original;
      forwardWavelet(plane.data(), w, h, levels);
      ASSERT_TRUE(inverseWavelet(plane.data(), w, h, levels));
      ASSERT_EQ(plane, original) << w << "x" << h << " levels " << levels;
    }
  }
}

// ---- colour ----

std::vector<uint8_t> toPixels(uint32_t mode, std::vector<Plane>& planes, uint64_t w) {
  // The number of planes is 1 or 3, and absent ones are passed as null. With a single row, the
  // buffer size is also the length of a row in bytes.
  int16_t* p[3] = {planes[0].data(), planes.size() > 1 ? planes[1].data() : nullptr,
                   planes.size() > 2 ? planes[2].data() : nullptr};
  std::vector<uint8_t> out(w * planes.size());
  convertColour(p, mode, w, 1, out.data(), out.size(), kSqzPlanesToPixels);
  return out;
}

std::vector<Plane> toPlanes(uint32_t mode, const std::vector<uint8_t>& pixels, uint64_t w) {
  std::vector<Plane> planes(mode == kSqzGrey ? 1 : 3, Plane(w));
  int16_t* p[3] = {planes[0].data(), planes.size() > 1 ? planes[1].data() : nullptr,
                   planes.size() > 2 ? planes[2].data() : nullptr};
  // convertColour takes the same pixel argument for both directions and may write to it in the
  // other one, so the const input is copied.
  std::vector<uint8_t> copy = pixels;
  convertColour(p, mode, w, 1, copy.data(), copy.size(), kSqzPixelsToPlanes);
  return planes;
}

TEST(SqzColour, TransferTablesFollowTheSrgbCurve) {
  for (int i = 0; i < 512; ++i) {
    double x = i / 511.0;
    // The linear scale has 512 points from 0 to 1, and adding 0.5 before floor rounds to the
    // nearest byte.
    double e = x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1 / 2.4) - 0.055;
    EXPECT_EQ(kSqzSrgbEncode[i], int(std::floor(255 * e + 0.5))) << i;
  }
  for (int i = 0; i < 256; ++i) {
    double c = i / 255.0;
    double d = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    EXPECT_EQ(kSqzSrgbDecode[i], int(std::floor(65535 * d + 0.5))) << i;
  }
  // On the straight part of the curve: 5 / 255 / 12.92 * 65535 is about 99.46.
  EXPECT_EQ(kSqzSrgbDecode[5], 99);
  EXPECT_EQ(kSqzSrgbEncode[508], 254);
  EXPECT_EQ(kSqzSrgbEncode[509], 255);
}

TEST(SqzColour, GreyOffsetsAndClamps) {
  std::vector<Plane> planes = {{-200, 127, 128, 0, -128, 32767}};
  // The offset of 128 is added in 16 bits before clamping. 128 becomes 256 and clamps to 255,
  // while 32767 wraps to -32641 and ends up as 0.
  EXPECT_EQ(toPixels(kSqzGrey, planes, 6), (std::vector<uint8_t>{0, 255, 255, 128, 0, 0}));
  EXPECT_EQ(toPlanes(kSqzGrey, {0, 128, 255}, 3)[0], (Plane{-128, 0, 127}));
}

// Every 8-bit colour through pixels -> planes -> pixels: YCoCg-R exactly, the fixed-point
// Oklab within 4 steps (dark channels beside saturated ones, at 1/4096 resolution in a
// and b) and the rotation within 2.
TEST(SqzColour, EveryColourSurvivesItsTransform) {
  struct Case {
    uint32_t mode;
    int maxError;
  };
  const uint64_t w = 256 * 256;
  std::vector<uint8_t> pixels(w * 3);
  for (Case c : {Case{kSqzYCoCgR, 0}, Case{kSqzOklab, 4}, Case{kSqzRotation, 2}}) {
    int worst = 0;
    for (int r = 0; r < 256; ++r) {
      // The low byte of i is blue and the next one green, so one row of 65536 pixels covers every
      // pair for a fixed red.
      for (uint64_t i = 0; i < w; ++i) {
        pixels[3 * i] = uint8_t(r);
        pixels[3 * i + 1] = uint8_t(i >> 8);
        pixels[3 * i + 2] = uint8_t(i);
      }
      std::vector<Plane> planes = toPlanes(c.mode, pixels, w);
      std::vector<uint8_t> back = toPixels(c.mode, planes, w);
      for (uint64_t i = 0; i < w * 3; ++i) worst = std::max(worst, std::abs(int(back[i]) - int(pixels[i])));
    }
    // The worst error is compared for equality, so a change that makes a transform more accurate
    // also fails here and needs the figures above updated.
    EXPECT_EQ(worst, c.maxError) << "mode " << c.mode;
  }
}

TEST(SqzColour, OklabVectors) {
  std::vector<Plane> planes = {{0, 2047, -2048}, {0, 0, 0}, {0, 0, 0}};
  // Plane value 0 gives L = 2048 * 16 = 32768, whose cube shifted by 32 is 8192. The matrix rows
  // each sum to 65535, so all channels become 8191, which the curve maps to 98.
  EXPECT_EQ(toPixels(kSqzOklab, planes, 3), (std::vector<uint8_t>{98, 98, 98, 255, 255, 255, 0, 0, 0}));
  std::vector<Plane> white = toPlanes(kSqzOklab, {255, 255, 255, 0, 0, 0}, 2);
  EXPECT_EQ(white[0], (Plane{2047, -2048}));
  EXPECT_EQ(white[1], (Plane{0, 0}));
  EXPECT_EQ(white[2], (Plane{0, 0}));
}

TEST(SqzColour, RotationVectors) {
  std::vector<Plane> planes = {{-221}, {0}, {0}};
  EXPECT_EQ(toPixels(kSqzRotation, planes, 1), (std::vector<uint8_t>{0, 0, 0}));
  std::vector<Plane> encoded = toPlanes(kSqzRotation, {255, 255, 255, 128, 128, 128}, 2);
  EXPECT_EQ(encoded[0], (Plane{219, -1}));
  EXPECT_EQ(encoded[1], (Plane{-27, -14}));
  EXPECT_EQ(encoded[2], (Plane{23, 12}));
  // The rotation loses a little to rounding: white comes back with blue 253, within the 2 steps
  // allowed above.
  EXPECT_EQ(toPixels(kSqzRotation, encoded, 2), (std::vector<uint8_t>{255, 255, 253, 128, 127, 126}));
}

// The decoding steps written the plain way, one pixel at a time in 64-bit integers.
uint8_t plainClamp(int64_t v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }
// Keeps the low 16 bits as a signed value, so 32768 becomes -32768.
int64_t plainWrap(int64_t v) { return int16_t(uint16_t(v & 0xFFFF)); }

// Interpolates between two neighbouring table entries, with the index in the high bits of t and
// the fraction in the low 16. The limit on v keeps t >> 16 at 510 or less, so the entry after it
// is still within the 512 checked above.
uint8_t plainSrgb(int64_t v) {
  if (v <= 0) return 0;
  if (v > 65534) return 255;
  const int64_t t = v * 511;
  const int64_t lo = kSqzSrgbEncode[t >> 16], hi = kSqzSrgbEncode[(t >> 16) + 1];
  return uint8_t(lo + (((hi - lo) * (t & 65535)) >> 16));
}

void plainPixel(uint32_t mode, int64_t a, int64_t b, int64_t c, uint8_t* out) {
  if (mode == kSqzYCoCgR) {
    // Halves are taken with >>, which rounds down for negative values too. For a = 10, b = 5, c =
    // -3: t = 138 + 2 = 140, g = 137, bl = 138, and the pixel is (143, 137, 138).
    const int64_t t = plainWrap(a + 128 - (c >> 1)), g = plainWrap(t + c), bl = plainWrap(t - (b >> 1));
    out[0] = plainClamp(plainWrap(bl + b));
    out[1] = plainClamp(g);
    out[2] = plainClamp(bl);
    return;
  }
  const int64_t L = plainWrap(a + 2048) * 16;
  const int64_t lc = L + ((25974 * b + 14143 * c) >> 12), mc = L + ((-6918 * b - 4185 * c) >> 12),
                sc = L + ((-5864 * b - 84638 * c) >> 12);
  // Even for extreme inputs the terms stay below 1.25 million in size, so their cubes, near
  // 1.95e18 at most, fit in 64 bits.
  const int64_t l = (lc * lc * lc) >> 32, m = (mc * mc * mc) >> 32, s = (sc * sc * sc) >> 32;
  out[0] = plainSrgb((267169 * l - 216771 * m + 15137 * s) >> 16);
  out[1] = plainSrgb((-83127 * l + 171030 * m - 22368 * s) >> 16);
  out[2] = plainSrgb((-275 * l - 46099 * m + 111909 * s) >> 16);
}

// Rows of every length up to 40 (whole vector groups and the tails after them), with values
// from the ranges real pictures give, from the whole 16-bit range, and the two mixed in a
// row, against the plain steps.
TEST(SqzColour, DecodingRowsMatchThePlainSteps) {
  struct Range {
    int32_t lo, hi;
  };
  const Range ranges[] = {{-2300, 2300}, {-32768, 32767}, {-9000, 9000}};
  uint32_t seed = 17;
  for (uint32_t mode : {kSqzYCoCgR, kSqzOklab}) {
    for (const Range& r : ranges)
      for (uint64_t w = 1; w <= 40; ++w)
        for (int trial = 0; trial < 40; ++trial) {
          std::vector<Plane> planes(3, Plane(w));
          for (Plane& p : planes)
            for (int16_t& v : p) v = int16_t(r.lo + int32_t(lcg(seed) % uint32_t(r.hi - r.lo + 1)));
          // Every fourth trial replaces one sample with an arbitrary 16-bit value, so a row of
          // ordinary values holds one outlier, which lands in each plane in turn.
          if (trial % 4 == 3) planes[trial % 3][lcg(seed) % w] = int16_t(lcg(seed));
          std::vector<uint8_t> expected(w * 3);
          for (uint64_t x = 0; x < w; ++x) plainPixel(mode, planes[0][x], planes[1][x], planes[2][x], &expected[3 * x]);
          ASSERT_EQ(toPixels(mode, planes, w), expected) << "mode " << mode << " width " << w << " range " << r.hi;
        }
  }
}

TEST(SqzColour, ExtremePlaneValuesStayDefined) {
  // Corrupt streams reach the colour steps with any 16-bit values; the sanitizer build
  // checks that no step overflows.
  const int16_t extremes[] = {-32768, -32767, -2049, -1, 0, 2047, 32767};
  std::vector<Plane> planes(3);
  for (int16_t a : extremes)
    for (int16_t b : extremes)
      for (int16_t c : extremes) {
        planes[0].push_back(a);
        planes[1].push_back(b);
        planes[2].push_back(c);
      }
  for (uint32_t mode = 0; mode < 4; ++mode) {
    // toPixels takes the number of channels from the number of planes, so grey must be given just
    // one.
    std::vector<Plane> used(planes.begin(), planes.begin() + (mode == 0 ? 1 : 3));
    std::vector<uint8_t> out = toPixels(mode, used, planes[0].size());
    EXPECT_EQ(out.size(), planes[0].size() * used.size());
  }
}

}  // namespace
}  // namespace tinct::codecs
