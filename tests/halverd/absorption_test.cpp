/*
 * Checks room and air absorption and the eight-band splitter. Absorption values are compared per
 * band with literal tables, the ISO 9613 reference and the decibel formula. A splitter is reset to
 * a sample rate, then given its design, gains and output pole before audio goes in; the test kit's
 * DFT or FFT turns its impulse response into levels. ReferenceSplitter models the same filter tree
 * from the tested splitter's own crossovers, so their outputs can be compared sample for sample.
 */
#include "halverd/absorption.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <complex>
#include <vector>

#include "dsp_testkit/decay.h"
#include "dsp_testkit/spectrum.h"
#include "iso9613_reference.h"
#include "vexel/core/guard_testing.h"

namespace halverd {
namespace {

using halverd_test::isoAttenuationDbPerM;

TEST(RoomAbsorption, ReflectionFactorsPerRoom) {
  struct Case { int room; float expected[kBandCount]; };
  const Case cases[] = {
      {0, {0.97f, 0.97f, 0.97f, 0.96f, 0.94f, 0.93f, 0.93f, 0.93f}},
      {1, {0.99f, 0.99f, 0.98f, 0.98f, 0.98f, 0.95f, 0.95f, 0.95f}},
      {2, {0.82f, 0.88f, 0.90f, 0.91f, 0.90f, 0.93f, 0.93f, 0.93f}},
      {3, {0.90f, 0.95f, 0.97f, 0.97f, 0.97f, 0.97f, 0.97f, 0.97f}},
      {4, {0.98f, 0.98f, 0.95f, 0.95f, 0.95f, 0.93f, 0.925f, 0.92f}},
  };
  for (const Case& c : cases) {
    // The second argument works as an exponent on the table's factor: 1 gives the factor itself, 2
    // its square. Room 2, band 0 has to give 0.82 and then 0.6724.
    BandValues once = absorption::roomAbsorption(c.room, 1.0f);
    BandValues twice = absorption::roomAbsorption(c.room, 2.0f);
    for (int j = 0; j < kBandCount; ++j) {
      EXPECT_FLOAT_EQ(once[j], c.expected[j]) << "room " << c.room << " band " << j;
      EXPECT_FLOAT_EQ(twice[j], c.expected[j] * c.expected[j]) << "room " << c.room << " band " << j;
    }
  }
}

TEST(RoomAbsorptionDeathTest, RoomOutsideTheTableStops) {
  EXPECT_GUARDED(absorption::roomAbsorption(5, 1.0f), "room index");
  EXPECT_GUARDED(absorption::roomAbsorption(-1, 1.0f), "room index");
}

// Published atmospheric attenuation (dB/km, octave bands 125 Hz to 8 kHz, sea level).
// The table is rounded to 0.1 dB/km and computed at exact rather than nominal band
// centres, hence the tolerance.
TEST(AirAbsorption, MatchesTheStandardsTable) {
  struct Case { float tempC, humidity; double dbPerKm[7]; };
  const Case cases[] = {
      {10, 70, {0.4, 1.0, 1.9, 3.7, 9.7, 32.8, 117.0}},
      {15, 20, {0.6, 1.2, 2.7, 8.2, 28.2, 88.8, 202.0}},
      {15, 50, {0.5, 1.2, 2.2, 4.2, 10.8, 36.2, 129.0}},
      {15, 80, {0.3, 1.1, 2.4, 4.1, 8.3, 23.7, 82.8}},
      {20, 70, {0.3, 1.1, 2.8, 5.0, 9.0, 22.9, 76.6}},
      {30, 70, {0.3, 1.0, 3.1, 7.4, 12.7, 23.1, 59.3}},
  };
  for (const Case& c : cases) {
    BandValues a = absorption::airAttenuation(c.tempC, 101.325f, c.humidity);
    for (int j = 0; j < 7; ++j) {
      double got = a[j] * 1000.0;
      // The allowed error is 2 % of the table value but at least 0.06 dB/km, because rounding
      // alone can account for 0.05. At 0.4 the floor applies; at 117.0 the margin is 2.34.
      EXPECT_NEAR(got, c.dbPerKm[j], std::max(0.06, 0.02 * c.dbPerKm[j]))
          << c.tempC << " C, " << c.humidity << " %, band " << j;
    }
  }
}

TEST(AirAbsorption, FollowsTheStandardsEquations) {
  struct Case { float tempC, kPa, humidity; };
  const Case cases[] = {
      {20, 101.325f, 50},  // the reference conditions
      // The rooms' own air: humidity taken as percent unconverted, thin or dense air.
      {14, 99.57f, 0.5f}, {2, 98.99f, 0.75f}, {25, 91.66f, 0.65f}, {-8, 74.0f, 0.4f}, {23, 112.0f, 0.6f},
  };
  for (const Case& c : cases) {
    BandValues a = absorption::airAttenuation(c.tempC, c.kPa, c.humidity);
    for (int j = 0; j < kBandCount; ++j) {
      // The reference takes humidity before pressure, the reverse of airAttenuation. The tolerance
      // below is relative because attenuation differs by orders of magnitude between bands.
      double expected = isoAttenuationDbPerM(bandCentreHz(j), c.tempC, c.humidity, c.kPa);
      EXPECT_NEAR(a[j], expected, 2e-4 * expected) << c.tempC << " C band " << j;
    }
  }
}

TEST(AirAbsorption, GainsAreTheAttenuationOverTheDistance) {
  BandValues atZero = absorption::airAbsorption(0.0f, 14, 99.57f, 0.5f);
  for (float g : atZero) EXPECT_EQ(g, 1.0f);

  BandValues a = absorption::airAttenuation(14, 99.57f, 0.5f);
  BandValues g = absorption::airAbsorption(250.0f, 14, 99.57f, 0.5f);
  for (int j = 0; j < kBandCount; ++j) {
    // Attenuation is in dB per metre, and dividing by 20 yields an amplitude gain. For instance
    // 0.01 dB/m over 250 m is 2.5 dB, a gain of about 0.75.
    EXPECT_NEAR(g[j], std::pow(10.0, -a[j] * 250.0 / 20.0), 1e-5);
    if (j > 0) {
      EXPECT_LT(g[j], g[j - 1]);  // air takes more of the highs
    }
  }
}

// Impulse response of a splitter, fed in blocks of at most 8 samples.
std::vector<float> impulseResponse(BandSplitter& s, int length) {
  // Length has to be a positive multiple of kMaxBlock, because each call passes a full block. The
  // response starts from whatever history s holds, so callers pass a splitter not fed since its
  // reset.
  std::vector<float> x(length, 0.0f), y(length);
  x[0] = 1.0f;
  for (int i = 0; i < length; i += BandSplitter::kMaxBlock) s.process(&x[i], &y[i], BandSplitter::kMaxBlock);
  return y;
}

double magnitudeDb(const std::vector<float>& ir, double hz, double sampleRate) {
  return dsp_testkit::singleBinDft(ir, hz / sampleRate).magnitudeDb();
}

// Polarity that makes the bands sum to an all-pass: the number of high-passes on a band's
// path is odd for bands 1, 2, 4 and 7.
constexpr float kSumSign[kBandCount] = {1, -1, -1, 1, -1, 1, 1, -1};

TEST(BandSplitter, UnspreadDesignSitsOnTheBandEdges) {
  BandSplitter s;
  s.reset(48000.0f);
  s.design(0, 0.0f);
  const float expected[] = {176.77f, 353.55f, 707.0f, 1414.0f, 2828.42f, 5656.85f, 11313.7f};
  for (int i = 0; i < BandSplitter::kCrossovers; ++i) EXPECT_EQ(s.crossoversHz()[i], expected[i]);
}

TEST(BandSplitter, SpreadMovesEachCrossoverByAtMostItsShare) {
  BandSplitter a, b;
  a.reset(48000.0f);
  b.reset(48000.0f);
  for (uint32_t seed : {0u, 1u, 7u, 19u}) {
    a.design(seed, 0.12f);
    b.design(seed, 0.12f);
    EXPECT_EQ(a.crossoversHz(), b.crossoversHz());
    const float edge[] = {176.77f, 353.55f, 707.0f, 1414.0f, 2828.42f, 5656.85f, 11313.7f};
    for (int i = 0; i < BandSplitter::kCrossovers; ++i) {
      // A spread of 0.12 allows 12 % either way: the 707 Hz edge may land from 622.16 to 791.84
      // Hz. The factor 0.9999 leaves room for float rounding at the lower limit.
      EXPECT_GE(a.crossoversHz()[i], edge[i] * 0.88f * 0.9999f);
      EXPECT_LT(a.crossoversHz()[i], edge[i] * 1.12f);
    }
  }
  a.design(3, 0.12f);
  b.design(4, 0.12f);
  EXPECT_NE(a.crossoversHz(), b.crossoversHz());
}

TEST(BandSplitter, BandsSumBackFlat) {
  for (float rate : {44100.0f, 48000.0f, 96000.0f, 192000.0f}) {
    for (uint32_t seed : {0u, 11u}) {
      BandSplitter s;
      s.reset(rate);
      s.design(seed, seed ? 0.12f : 0.0f);
      BandValues gains;
      // The high-pass and low-pass of one crossover are half a turn apart, so their difference,
      // not their sum, has unit magnitude. The negative gains take that difference at each split.
      for (int k = 0; k < kBandCount; ++k) gains[k] = kSumSign[k];
      s.setGains(gains);
      // A pole of 0 turns the output one-pole into a pass-through, leaving only the filter tree to
      // measure.
      s.setOutputPole(0.0);
      // Every bin of the response's spectrum from 20 Hz up.
      std::vector<std::complex<double>> spectrum = dsp_testkit::paddedSpectrum(impulseResponse(s, 1 << 13));
      // The 8192-sample response is padded to 16384 points, so at 48 kHz bins lie 2.93 Hz apart
      // and bin 7, at 20.5 Hz, is the first one checked.
      for (size_t k = 1; k < spectrum.size() / 2; ++k) {
        double hz = double(k) * rate / double(spectrum.size());
        if (hz < 20.0) continue;
        ASSERT_NEAR(20.0 * std::log10(std::abs(spectrum[k])), 0.0, 0.05) << rate << " Hz rate, " << hz << " Hz";
      }
    }
  }
}

TEST(BandSplitter, EachBandOwnsItsOctave) {
  const float rate = 48000.0f;
  std::vector<float> responses[kBandCount];
  for (int k = 0; k < kBandCount; ++k) {
    BandSplitter s;
    s.reset(rate);
    s.design(0, 0.0f);
    BandValues gains{};
    gains[k] = 1.0f;
    s.setGains(gains);
    s.setOutputPole(0.0);
    responses[k] = impulseResponse(s, 1 << 13);
  }
  for (int j = 0; j < kBandCount; ++j) {
    double own = magnitudeDb(responses[j], bandCentreHz(j), rate);
    for (int k = 0; k < kBandCount; ++k) {
      if (k == j) continue;
      double other = magnitudeDb(responses[k], bandCentreHz(j), rate);
      // Second-order crossovers: about 11 dB down two octaves away, 20 dB beyond.
      double separation = std::abs(k - j) == 1 ? 0.0 : std::abs(k - j) == 2 ? 10.0 : 20.0;
      // A direct neighbour has a separation of 0 dB, yet the strict comparison still requires it
      // to be quieter.
      EXPECT_LT(other, own - separation) << "band " << k << " at the centre of band " << j;
    }
  }
}

TEST(BandSplitter, OutputPoleLowPassesTheSum) {
  const float rate = 48000.0f;
  BandSplitter s;
  s.reset(rate);
  s.design(0, 0.0f);
  BandValues gains;
  for (int k = 0; k < kBandCount; ++k) gains[k] = kSumSign[k];
  s.setGains(gains);
  double m = std::exp(-2.0 * std::numbers::pi * 1000.0 / rate);
  s.setOutputPole(m);
  std::vector<float> ir = impulseResponse(s, 1 << 14);
  for (double hz : {100.0, 1000.0, 5000.0}) {
    // z holds the one-sample delay e^(-jw), so the expression below is the transfer function of r
    // = (1 - m) * sum + m * previous r, whose gain at 0 Hz is 1.
    std::complex<double> z = std::polar(1.0, -2.0 * std::numbers::pi * hz / rate);
    double expected = 20.0 * std::log10(std::abs((1.0 - m) / (1.0 - m * z)));
    EXPECT_NEAR(magnitudeDb(ir, hz, rate), expected, 0.05) << hz;
  }
}

// The tree as written band by band: each filter over the whole block into its band's
// buffer, in the order of the crossover steps, then gains, sum and one-pole.
class ReferenceSplitter {
 public:
  // Keeps the gains pointer without copying, so the array must outlive the object.
  ReferenceSplitter(const std::array<float, 7>& crossoverHz, double rate, const float* gains, double m)
      : gains_(gains), m_(m) {
    for (int i = 0; i < 7; ++i) {
      double w = 2.0 * std::numbers::pi * double(crossoverHz[i]) / rate, sn = std::sin(w), c = std::cos(w);
      // Coefficients are worked out in double and rounded to float once, after the division by a0;
      // rounding earlier could break the exact comparison. The all-pass numerator is the low-pass
      // one minus the high-pass one.
      double a0 = 1.0 + sn, a1 = -2.0 * c, a2 = 1.0 - sn, l = (1.0 - c) / 2.0, h = (1.0 + c) / 2.0;
      auto set = [&](double b0, double b1, double b2) {
        return Section{float(b0 / a0), float(b1 / a0), float(b2 / a0), float(a1 / a0), float(a2 / a0)};
      };
      lp_[i] = set(l, 1.0 - c, l);
      hp_[i] = set(h, -(1.0 + c), h);
      ap_[i] = set(l - h, (1.0 - c) + (1.0 + c), l - h);
    }
  }

  void process(const float* in, float* out, int n) {
    // Room for eight bands of eight samples, so n must not exceed 8.
    float b[8][8];
    int slot = 0;  // every filter application has its own history
    // Works in place too, since the input is read into v before y is written. Slots are handed out
    // by call order, so the runs below must keep one fixed order or a filter would pick up
    // another's history.
    auto run = [&](const Section& c, const float* x, float* y) {
      Memory& mem = memory_[slot++];
      for (int i = 0; i < n; ++i) {
        double v = x[i];
        // The grouping of the additions matters: floating-point sums depend on their order, and
        // outputs are compared for equality.
        double r = (((double(c.b1) * mem.x1 + double(c.b2) * mem.x2) - double(c.a2) * mem.y2) - double(c.a1) * mem.y1) +
                   double(c.b0) * v;
        mem = {v, mem.x1, r, mem.y1};
        y[i] = float(r);
      }
    };
    run(hp_[3], in, b[4]);
    run(lp_[3], in, b[0]);
    // Each half passes through the all-passes of the other half's crossovers, so both carry the
    // same phase shift and recombine flat.
    for (int i : {0, 1, 2}) run(ap_[i], b[4], b[4]);
    for (int i : {4, 5, 6}) run(ap_[i], b[0], b[0]);
    // The high-pass runs first because the low-pass then overwrites its own input in b[0].
    run(hp_[1], b[0], b[2]);
    run(lp_[1], b[0], b[0]);
    run(hp_[5], b[4], b[6]);
    run(lp_[5], b[4], b[4]);
    run(ap_[2], b[0], b[0]);
    run(ap_[0], b[2], b[2]);
    run(ap_[6], b[4], b[4]);
    run(ap_[4], b[6], b[6]);
    for (int k : {0, 2, 4, 6}) {
      run(hp_[k], b[k], b[k + 1]);
      run(lp_[k], b[k], b[k]);
    }
    for (int i = 0; i < n; ++i) {
      float sum = b[0][i] * gains_[0];
      for (int k = 1; k < 8; ++k) sum += b[k][i] * gains_[k];
      double r = (1.0 - m_) * double(sum) + m_ * pole_;
      pole_ = r;
      out[i] = float(r);
    }
  }

 private:
  struct Section { float b0, b1, b2, a1, a2; };
  struct Memory { double x1 = 0, x2 = 0, y1 = 0, y2 = 0; };
  Section lp_[7], hp_[7], ap_[7];
  // One history per filter run in process: 2 for the first split, 6 and 4 all-passes, 4 for the
  // second split and 8 for the last.
  Memory memory_[24];
  const float* gains_;
  double m_, pole_ = 0;
};

TEST(BandSplitter, MatchesBandByBandFilteringExactly) {
  const float gains[kBandCount] = {0.91f, -0.87f, -0.95f, 0.99f, -0.8f, 0.93f, 0.7f, -0.97f};
  for (float rate : {44100.0f, 48000.0f, 192000.0f}) {
    BandSplitter s;
    s.reset(rate);
    s.design(17, 0.12f);
    BandValues g;
    std::copy(gains, gains + kBandCount, g.begin());
    s.setGains(g);
    const double m = std::exp(-2.0 * std::numbers::pi * 13038.0 / rate);
    s.setOutputPole(m);
    ReferenceSplitter reference(s.crossoversHz(), rate, gains, m);
    uint32_t seed = 99;
    for (int block = 0; block < 400; ++block) {
      float x[8], got[8], expected[8];
      // Two blocks in three are full; every third has 1 to 7 samples, such as 3 at block 9, so
      // histories must carry across uneven block lengths.
      const int n = block % 3 ? 8 : 1 + block % 7;
      for (float& v : x) {
        seed = seed * 1664525u + 1013904223u;
        v = float(int32_t(seed)) / 2147483648.0f;
      }
      s.process(x, got, n);
      reference.process(x, expected, n);
      for (int i = 0; i < n; ++i) ASSERT_EQ(got[i], expected[i]) << rate << " block " << block << " sample " << i;
    }
  }
}

TEST(BandSplitter, ResetClearsTheHistories) {
  BandSplitter s;
  s.reset(48000.0f);
  s.design(5, 0.12f);
  BandValues gains;
  gains.fill(0.7f);
  s.setGains(gains);
  s.setOutputPole(0.3);
  std::vector<float> first = impulseResponse(s, 256);
  // Only reset is called, with no new design, gains or pole, so equality also requires those
  // settings to survive it.
  s.reset(48000.0f);
  std::vector<float> again = impulseResponse(s, 256);
  EXPECT_EQ(first, again);
}

}  // namespace
}  // namespace halverd
