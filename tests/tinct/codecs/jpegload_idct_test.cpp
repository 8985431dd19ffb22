// The inverse DCT and the frequency-domain chroma upsampling, block by block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>

#include "tinct/codecs/jpegload_state.h"

namespace {

using tinct::codecs::jpegIdct;
using tinct::codecs::jpegIdct4x4;
using tinct::codecs::kJpegZigzag;

// Straight from the definition, in double precision.
void referenceIdct(const int16_t* c, double* out) {
  const double pi = std::acos(-1.0);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      double sum = 0;
      for (int v = 0; v < 8; ++v) {
        for (int u = 0; u < 8; ++u) {
          // The zero frequency carries a weight of sqrt(1/2) in each direction, which keeps the
          // transform orthonormal together with the division by 4 below.
          const double cu = u == 0 ? std::sqrt(0.5) : 1.0, cv = v == 0 ? std::sqrt(0.5) : 1.0;
          sum += cu * cv * c[8 * v + u] * std::cos((2 * x + 1) * u * pi / 16) *
                 std::cos((2 * y + 1) * v * pi / 16);
        }
      }
      // 128 undoes the level shift of the coded samples. A block with only c[0] = 8 gives 8 * 0.5
      // / 4 + 128 = 129 everywhere. The result is neither rounded nor clamped, so callers
      // comparing it with bytes must allow for both.
      out[8 * y + x] = sum / 4 + 128;
    }
  }
}

// The accurate integer transform written out one value at a time, in 32 bits: the
// eight-point transform of the 13-bit constants over each row, descaled by 2^11, then over
// each column, descaled by 2^18 with the level shift, clamped.
void transform8(const int32_t* in, int32_t* out, int32_t shift, int32_t round) {
  // Even half: inputs 2 and 6 are rotated through one shared product, inputs 0 and 4 only added
  // and subtracted. All constants are scaled by 2^13, so 8192 stands for 1.
  const int32_t z1 = (in[2] + in[6]) * 4433;
  const int32_t tmp2 = z1 - in[6] * 15137, tmp3 = z1 + in[2] * 6270;
  const int32_t tmp0 = (in[0] + in[4]) * 8192, tmp1 = (in[0] - in[4]) * 8192;
  const int32_t t10 = tmp0 + tmp3, t13 = tmp0 - tmp3, t11 = tmp1 + tmp2, t12 = tmp1 - tmp2;
  // Odd half: inputs 7, 5, 3 and 1 share the product z5, and each output o0 to o3 collects its own
  // term and two of the shared ones.
  const int32_t a = in[7], b = in[5], d = in[3], e = in[1];
  const int32_t z5 = (a + d + b + e) * 9633;
  const int32_t za = (a + e) * -7373, zb = (b + d) * -20995;
  const int32_t zc = (a + d) * -16069 + z5, zd = (b + e) * -3196 + z5;
  const int32_t o0 = a * 2446 + za + zc, o1 = b * 16819 + zb + zd;
  const int32_t o2 = d * 25172 + zb + zc, o3 = e * 12299 + za + zd;
  // Outputs i and 7 - i use the same even term and differ only in the sign of the odd one.
  const int32_t sums[8] = {t10 + o3, t11 + o2, t12 + o1, t13 + o0,
                           t13 - o0, t12 - o1, t11 - o2, t10 - o3};
  // The caller's round value is added before the shift, so it can carry a level shift as well as
  // the half for rounding.
  for (int i = 0; i < 8; ++i) out[i] = (sums[i] + round) >> shift;
}

void idctByFormula(const int16_t* coefficients, uint8_t* samples) {
  int32_t rows[64];
  for (int v = 0; v < 8; ++v) {
    int32_t in[8];
    for (int u = 0; u < 8; ++u) in[u] = coefficients[8 * v + u];
    transform8(in, rows + 8 * v, 11, 1 << 10);
  }
  for (int x = 0; x < 8; ++x) {
    int32_t in[8], out[8];
    for (int v = 0; v < 8; ++v) in[v] = rows[8 * v + x];
    // The two passes gain 26 bits and the shifts remove 11 + 18 = 29; the extra three are the
    // transform's division by 8. A lone DC of 8 becomes 8 * 8192 >> 11 = 32 after the rows, then
    // 32 * 8192 >> 18 = 1, and the added 128 << 18 makes it 129.
    transform8(in, out, 18, (1 << 17) + (128 << 18));
    for (int y = 0; y < 8; ++y) samples[8 * y + x] = uint8_t(std::min(255, std::max(0, out[y])));
  }
}

// Random coefficients at the first `count` zig-zag positions, small at high frequencies.
void randomBlock(std::mt19937& rng, int count, int16_t* block) {
  for (int i = 0; i < 64; ++i) block[i] = 0;
  for (int i = 0; i < count; ++i) {
    // The DC spans -600 to 600, positions 1 to 7 span -300 to 300, and position 63 only -37 to 37.
    const int range = i == 0 ? 600 : 300 / (1 + i / 8);
    // The remainder runs from 0 to 2 * range and is made signed before the subtraction, so the
    // result is symmetric around zero.
    block[kJpegZigzag[i]] = int16_t(int(rng() % uint32_t(2 * range + 1)) - range);
  }
}

TEST(JpegIdct, DcOnlyBlocksAreFlatAndClamped) {
  struct Case {
    int16_t dc;
    uint8_t sample;
  } cases[] = {{-1021, 0}, {-1020, 1}, {-4, 128}, {0, 128}, {3, 128}, {4, 129}, {1011, 254},
               {1012, 255}, {32767, 255}, {-32768, 0}};
  // The expected sample is ((dc + 4) >> 3) + 128, clamped. The cases sit on both sides of each
  // step: 3 gives 7 >> 3 = 0 and so 128, while 4 gives 8 >> 3 = 1 and so 129. The extreme 16-bit
  // values must saturate rather than wrap.
  for (const Case& c : cases) {
    int16_t block[64] = {c.dc};
    uint8_t out[64];
    jpegIdct(block, out, 1);
    for (uint8_t s : out) EXPECT_EQ(s, c.sample) << c.dc;
    jpegIdct(block, out, 64);  // the full transform agrees with the shortcut
    for (uint8_t s : out) EXPECT_EQ(s, c.sample) << c.dc;
  }
}

TEST(JpegIdct, WithinOneOfTheExactTransform) {
  std::mt19937 rng(1);
  for (int trial = 0; trial < 2000; ++trial) {
    int16_t block[64];
    // The count cycles through 1 to 64, so sparse and full blocks both occur, while the transform
    // is still told 64.
    randomBlock(rng, 1 + trial % 64, block);
    uint8_t out[64];
    double exact[64];
    jpegIdct(block, out, 64);
    referenceIdct(block, exact);
    for (int i = 0; i < 64; ++i) {
      // The decoder's samples saturate at 0 and 255, so the exact value has to be clamped before
      // the two can be compared.
      const double clamped = std::min(255.0, std::max(0.0, exact[i]));
      ASSERT_LE(std::abs(out[i] - clamped), 1.0) << "trial " << trial << " sample " << i;
    }
  }
}

TEST(JpegIdct, RowsThenColumnsExactlyAsTheFormulas) {
  std::mt19937 rng(5);
  for (int trial = 0; trial < 4000; ++trial) {
    int16_t block[64];
    randomBlock(rng, 1 + trial % 64, block);
    // Large coefficients everywhere, as far as an 8-bit image's energy allows.
    if (trial % 4 == 0)
      for (int i = 0; i < 64; ++i) block[i] = int16_t(int(rng() % 1025) - 512);
    uint8_t ours[64], formula[64];
    jpegIdct(block, ours, 64);
    idctByFormula(block, formula);
    ASSERT_EQ(0, memcmp(ours, formula, 64)) << "trial " << trial;
    // These trials hold a block from randomBlock rather than a dense one. Clearing everything
    // outside the first four rows and columns gives the input jpegIdct4x4 works on, and the
    // formula then runs on the same cleared block.
    if (trial % 4 == 1) {
      for (int v = 0; v < 8; ++v)
        for (int u = 0; u < 8; ++u)
          if (u > 3 || v > 3) block[8 * v + u] = 0;
      jpegIdct4x4(block, ours);
      idctByFormula(block, formula);
      ASSERT_EQ(0, memcmp(ours, formula, 64)) << "4 x 4, trial " << trial;
    }
  }
}

TEST(JpegIdct, ShortFormsEqualTheFullTransform) {
  std::mt19937 rng(2);
  // randomBlock leaves everything from zig-zag position z onwards zero, which is what passing z to
  // jpegIdct promises. A short form that skipped a coefficient still in use would differ from the
  // run with 64.
  for (int z = 1; z <= 64; ++z) {
    for (int trial = 0; trial < 20; ++trial) {
      int16_t block[64];
      randomBlock(rng, z, block);
      uint8_t shortForm[64], full[64];
      jpegIdct(block, shortForm, z);
      jpegIdct(block, full, 64);
      ASSERT_EQ(0, memcmp(shortForm, full, 64)) << "blockMaxZag " << z;
    }
  }
  for (int trial = 0; trial < 200; ++trial) {
    int16_t block[64] = {};
    for (int v = 0; v < 4; ++v)
      for (int u = 0; u < 4; ++u) block[8 * v + u] = int16_t(int(rng() % 401) - 200);
    uint8_t quarter[64], full[64];
    jpegIdct4x4(block, quarter);
    jpegIdct(block, full, 64);
    ASSERT_EQ(0, memcmp(quarter, full, 64));
  }
}

// One H2V2 MCU through the decoder's own entry: four flat luma blocks and the given chroma.
struct ExpandedMcu {
  // Blocks 0 to 3 are luma, 4 is Cb and 5 is Cr. In the samples each chroma block has grown to
  // four, so Cb fills blocks 4 to 7 and Cr blocks 8 to 11.
  int16_t coefficients[6 * 64] = {};
  uint8_t samples[12 * 64] = {};
  std::unique_ptr<tinct::codecs::JpegDecodeState> state =
      std::make_unique<tinct::codecs::JpegDecodeState>();

  void run(int32_t cbMaxZag, int32_t crMaxZag) {
    // The state points into this object's own arrays, so the object must stay in place while the
    // state uses them. Setting the pointers on each run keeps them current.
    state->mcuCoefficients = coefficients;
    state->sampleBuffer = samples;
    for (int b = 0; b < 4; ++b) state->blockMaxZag[b] = 1;
    state->blockMaxZag[4] = cbMaxZag;
    state->blockMaxZag[5] = crMaxZag;
    state->idctExpandedMcu(0);
  }
};

TEST(JpegUpsample, DcOnlyChromaIsReplicated) {
  ExpandedMcu mcu;
  mcu.coefficients[4 * 64] = 100;
  mcu.coefficients[5 * 64] = -333;
  mcu.run(1, 1);
  // The shift rounds towards minus infinity after adding 4: 104 >> 3 = 13 gives 141 for Cb, and
  // -329 >> 3 = -42 gives 86 for Cr. One index covers all four blocks of each component.
  for (int i = 0; i < 4 * 64; ++i) {
    EXPECT_EQ(mcu.samples[4 * 64 + i], ((100 + 4) >> 3) + 128);
    EXPECT_EQ(mcu.samples[8 * 64 + i], ((-333 + 4) >> 3) + 128);
  }
}

TEST(JpegUpsample, FirstHorizontalFrequencySplitsIntoKnownCoefficients) {
  ExpandedMcu mcu;
  mcu.coefficients[4 * 64 + 1] = 64;  // Cb: row 0, column 1
  // The coefficient sits at zig-zag position 1, so the count must be 2; a count of 1 would declare
  // the block DC only.
  mcu.run(2, 1);
  // Each value is 64 times a weight from the first column of w in upsampleByFormula, rounded: (64
  // * 928 + 512) >> 10 = 58, and 426, -75 and 23 give 27, -5 and 1. The right half negates the
  // already rounded values at positions 0 and 2, hence 5 and not 4.
  const int16_t left[4] = {58, 27, -5, 1}, right[4] = {-58, 27, 5, 1};
  for (int quadrant = 0; quadrant < 4; ++quadrant) {
    // Without any vertical frequency the upper and lower quadrants are alike, so only left or
    // right matters.
    const int16_t* first = quadrant % 2 == 0 ? left : right;
    int16_t expected[64] = {first[0], first[1], first[2], first[3]};
    uint8_t samples[64];
    jpegIdct4x4(expected, samples);
    EXPECT_EQ(0, memcmp(samples, mcu.samples + (4 + quadrant) * 64, 64)) << quadrant;
  }
}

TEST(JpegUpsample, EveryBlockMaxZagGivesTheFullComputation) {
  std::mt19937 rng(3);
  for (int z = 1; z <= 64; ++z) {
    ExpandedMcu shortForm, full;
    randomBlock(rng, z, shortForm.coefficients + 4 * 64);
    randomBlock(rng, z, shortForm.coefficients + 5 * 64);
    memcpy(full.coefficients, shortForm.coefficients, sizeof(full.coefficients));
    // Both runs see the same coefficients and differ only in the count, so any mismatch comes from
    // a shortcut chosen by that count.
    shortForm.run(z, z);
    full.run(64, 64);
    ASSERT_EQ(0, memcmp(shortForm.samples, full.samples, sizeof(full.samples))) << z;
  }
}

// The upsampling written out straight from its definition, one value at a time.
void upsampleByFormula(const int16_t* x, int16_t quadrants[4][64]) {
  // Row k is the output frequency, and the columns weight input frequencies 1, 3, 5 and 7. The
  // weights are scaled by 1024, which d removes with rounding.
  static constexpr int32_t w[4][4] = {
      {928, -325, 218, -184}, {426, 810, -360, 284}, {-75, 526, 787, -383}, {23, -99, 502, 887}};
  auto d = [](int32_t v) { return (v + 512) >> 10; };
  auto odd = [&](int k, const int32_t* s) {
    return d(w[k][0] * s[1] + w[k][1] * s[3] + w[k][2] * s[5] + w[k][3] * s[7]);
  };
  // f yields the part the two halves have in common and g the part whose sign differs between
  // them. Even input frequencies pass through unweighted: 0 and 4 in f, 2 and 6 in g.
  auto f = [&](const int32_t* s, int32_t* o) { o[0] = s[0], o[1] = odd(1, s), o[2] = s[4], o[3] = odd(3, s); };
  auto g = [&](const int32_t* s, int32_t* o) { o[0] = odd(0, s), o[1] = s[2], o[2] = odd(2, s), o[3] = s[6]; };
  int32_t fh[8][4], gh[8][4];
  for (int v = 0; v < 8; ++v) {
    int32_t row[8];
    for (int u = 0; u < 8; ++u) row[u] = x[8 * v + u];
    f(row, fh[v]);
    g(row, gh[v]);
  }
  // The first letter pair of passes ran over rows; these run over columns. p is common to all
  // quadrants, q changes sign between top and bottom, r between left and right, and s with both.
  int32_t p[4][4], q[4][4], r[4][4], s[4][4];
  for (int i = 0; i < 4; ++i) {
    int32_t cf[8], cg[8];
    for (int v = 0; v < 8; ++v) cf[v] = fh[v][i], cg[v] = gh[v][i];
    f(cf, p[i]);
    g(cf, q[i]);
    f(cg, r[i]);
    g(cg, s[i]);
  }
  for (int k = 0; k < 4; ++k) {
    for (int i = 0; i < 4; ++i) {
      // The sums are indexed by horizontal frequency first, so i and k swap to store row k, column
      // i. Only the 4 x 4 low frequencies are written; the caller must have zeroed the rest.
      quadrants[0][8 * k + i] = int16_t(p[i][k] + q[i][k] + r[i][k] + s[i][k]);
      quadrants[1][8 * k + i] = int16_t(p[i][k] + q[i][k] - r[i][k] - s[i][k]);
      quadrants[2][8 * k + i] = int16_t(p[i][k] - q[i][k] + r[i][k] - s[i][k]);
      quadrants[3][8 * k + i] = int16_t(p[i][k] - q[i][k] - r[i][k] + s[i][k]);
    }
  }
}

TEST(JpegUpsample, MatchesTheFormulas) {
  std::mt19937 rng(4);
  for (int trial = 0; trial < 500; ++trial) {
    ExpandedMcu mcu;
    int16_t* cb = mcu.coefficients + 4 * 64;
    // Counts run from 2 to 64, because DC-only chroma has its own test above.
    randomBlock(rng, 2 + trial % 63, cb);
    mcu.run(64, 1);
    int16_t quadrants[4][64] = {};
    upsampleByFormula(cb, quadrants);
    for (int quadrant = 0; quadrant < 4; ++quadrant) {
      uint8_t expected[64];
      jpegIdct(quadrants[quadrant], expected, 64);
      ASSERT_EQ(0, memcmp(expected, mcu.samples + (4 + quadrant) * 64, 64)) << trial;
    }
  }
}

TEST(JpegUpsample, SmoothChromaComesOutSmooth) {
  // A horizontal cosine ramp upsampled in the DCT domain follows the exact transform of the
  // same signal at twice the resolution closely.
  ExpandedMcu mcu;
  int16_t* cb = mcu.coefficients + 4 * 64;
  cb[0] = 80;
  cb[1] = -120;
  cb[8] = 60;
  // Raster positions 0, 1 and 8 are the first three in zig-zag order, hence the count of 3.
  mcu.run(3, 1);
  double low[64];
  referenceIdct(cb, low);
  // Each upsampled sample lies between the neighbouring low-resolution samples it came from.
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const int quadrant = (y / 8) * 2 + x / 8;
      const uint8_t s = mcu.samples[(4 + quadrant) * 64 + (y % 8) * 8 + x % 8];
      const int lx = x / 2, ly = y / 2;
      // An upsampled sample lies off the centre of its low-resolution sample, towards the previous
      // one if x is even and the next if odd: x = 4 lies between 1 and 2, x = 5 between 2 and 3.
      // At the block's edge the neighbour is the sample itself.
      const int nx = std::min(7, std::max(0, x % 2 ? lx + 1 : lx - 1));
      const int ny = std::min(7, std::max(0, y % 2 ? ly + 1 : ly - 1));
      double lo = 1e9, hi = -1e9;
      for (int v : {ly, ny})
        for (int u : {lx, nx}) {
          lo = std::min(lo, low[8 * v + u]);
          hi = std::max(hi, low[8 * v + u]);
        }
      EXPECT_GE(s, lo - 2.5) << x << "," << y;
      EXPECT_LE(s, hi + 2.5) << x << "," << y;
    }
  }
}

}  // namespace
