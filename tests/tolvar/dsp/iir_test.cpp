/*
 * Follows a filter from its normalised analog prototype through the digital design to a running
 * cascade of biquad sections. Coefficients are checked against closed forms and tables, and
 * spectra of measured impulse responses against the analog magnitude at the warped frequency. The
 * cascade tests then cover what lives in the history: priming, stepping over several blocks, empty
 * blocks and redesign. The last test pins down which requests must end the process.
 */
#include "tolvar/dsp/iir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "dsp_testkit/signal.h"
#include "dsp_testkit/spectrum.h"
#include "tolvar/dsp/besselsmoother.h"
#include "vexel/core/fpcontrol.h"

namespace tolvar::dsp {
namespace {

using dsp_testkit::kPi;
// Stands in the ripple and stop-band fields that a family has no use for. If a design read one,
// its coefficients would turn NaN and the EXPECT_NEAR checks would fail.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Spells out the design chain: the prototype comes from family, order and ripple figures,
// designDigital brings in kind, cutoff and sample rate, and setSections turns the resulting poles
// and zeros into biquads.
BiquadCascade designed(const IIRDesign& d, double sampleRate) {
  BiquadCascade c;
  c.setSections(designDigital(analogPrototype(d.family, d.order, d.ripple, d.stopband), d, sampleRate));
  return c;
}

// The cascade is taken by value, so clearing and running it leaves the caller's history alone.
// Without the clearing, a primed history would add its own decay to the response.
std::vector<float> impulseResponse(BiquadCascade c, size_t length) {
  c.clearHistory();
  return dsp_testkit::captureImpulse(length, [&](float* x, int n) { c.processBuffer(x, n); });
}

TEST(IIRDesign, BesselSmootherAt48kHzHasTheKnownSection) {
  BiquadCascade c = designed(besselSmootherDesign(30.0f), 48000.0);
  ASSERT_EQ(c.sectionCount(), 1);
  const BiquadSection& s = c.section(0);
  EXPECT_NEAR(s.b0, 1.14979e-5, 1e-10);
  EXPECT_NEAR(s.b1, 2.29957e-5, 1e-10);
  EXPECT_NEAR(s.b2, 1.14979e-5, 1e-10);
  EXPECT_NEAR(s.a1, -1.988242, 1e-6);
  EXPECT_NEAR(s.a2, 0.988288, 1e-6);
  // Poles exp((-1.5 +- 0.866j) 2 pi 30/48000): a2 is their squared radius.
  double w = 2 * kPi * 30.0 / 48000.0;
  // Here w = 0.003927, so a2 = exp(-0.011781) = 0.988288 and a1 = -2 * 0.994127 * 0.999994 =
  // -1.988242, the rounded figures above. The tight tolerance ties the poles to the exponential
  // mapping; a bilinear one would miss it.
  EXPECT_NEAR(s.a2, std::exp(-3.0 * w), 1e-15);
  EXPECT_NEAR(s.a1, -2.0 * std::exp(-1.5 * w) * std::cos(0.866 * w), 1e-15);
  EXPECT_DOUBLE_EQ(s.b0 + s.b1 + s.b2, 1.0 + s.a1 + s.a2);  // unit gain at DC
}

// Second-order bilinear Butterworth sections from the textbook closed form.
TEST(IIRDesign, ButterworthMatchesTheClosedForm) {
  for (double fs : {44100.0, 48000.0, 96000.0}) {
    for (float fc : {30.0f, 1000.0f, 12000.0f}) {
      // The tangent prewarps the cutoff so that the bilinear transform puts it exactly at fc. At
      // 12 kHz and 48 kHz, k = 1, which gives norm = 0.292893, a1 = 0 and a2 = 0.171573.
      double k = std::tan(kPi * double(fc) / fs);
      double norm = 1.0 / (1.0 + std::sqrt(2.0) * k + k * k);
      double a1 = 2.0 * (k * k - 1.0) * norm, a2 = (1.0 - std::sqrt(2.0) * k + k * k) * norm;
      struct Case {
        IIRKind kind;
        double b0, b1, b2;
      };
      // Both kinds share the denominator and differ in the numerator: 1, 2, 1 puts a double zero
      // at z = -1 for the low-pass, and 1, -2, 1 puts it at z = +1 for the high-pass.
      const Case cases[] = {{IIRKind::LowPass, k * k * norm, 2 * k * k * norm, k * k * norm},
                            {IIRKind::HighPass, norm, -2 * norm, norm}};
      for (const Case& cs : cases) {
        BiquadCascade c = designed({cs.kind, IIRFamily::Butterworth, 2, fc, kNaN, kNaN}, fs);
        ASSERT_EQ(c.sectionCount(), 1);
        const BiquadSection& s = c.section(0);
        const double tol = 1e-12;
        EXPECT_NEAR(s.b0, cs.b0, tol) << fs << " " << fc;
        EXPECT_NEAR(s.b1, cs.b1, tol) << fs << " " << fc;
        EXPECT_NEAR(s.b2, cs.b2, tol) << fs << " " << fc;
        EXPECT_NEAR(s.a1, a1, tol) << fs << " " << fc;
        EXPECT_NEAR(s.a2, a2, tol) << fs << " " << fc;
      }
    }
  }
}

TEST(IIRDesign, FirstOrderButterworthIsOneFirstOrderSection) {
  double k = std::tan(kPi * 1000.0 / 48000.0);
  BiquadCascade c = designed({IIRKind::LowPass, IIRFamily::Butterworth, 1, 1000.0f, kNaN, kNaN}, 48000.0);
  ASSERT_EQ(c.sectionCount(), 1);
  const BiquadSection& s = c.section(0);
  // k is about 0.0655, so b0 = b1 = 0.0615 and a1 = -0.877; the gain at DC is 0.123 / 0.123 = 1.
  EXPECT_NEAR(s.b0, k / (1 + k), 1e-14);
  EXPECT_NEAR(s.b1, k / (1 + k), 1e-14);
  // The unused second-order terms must be exactly zero, not merely small.
  EXPECT_EQ(s.b2, 0.0);
  EXPECT_NEAR(s.a1, (k - 1) / (k + 1), 1e-14);
  EXPECT_EQ(s.a2, 0.0);
}

TEST(IIRDesign, ChebyshevPrototypesMatchTheTables) {
  // Standard tables: 0.5 dB and 1 dB ripple, second order.
  struct Case {
    float ripple;
    double re, im;
  };
  // For 1 dB, eps = sqrt(10^0.1 - 1) = 0.5088 and asinh(1 / eps) / 2 = 0.7140. The pole then has
  // the real part -sinh(0.7140) / sqrt(2) = -0.5489 and the imaginary part cosh(0.7140) / sqrt(2)
  // = 0.8951.
  for (const Case& c : {Case{0.5f, -0.7128, 1.0040}, Case{1.0f, -0.5489, 0.8951}}) {
    ZeroPoleGain z = analogPrototype(IIRFamily::ChebyshevI, 2, c.ripple, kNaN);
    ASSERT_EQ(z.poleCount, 2);
    ASSERT_EQ(z.zeroCount, 2);
    EXPECT_NEAR(z.poles[0].re, c.re, 1e-4);
    EXPECT_NEAR(std::fabs(z.poles[0].im), c.im, 1e-4);
    EXPECT_EQ(z.poles[1].im, -z.poles[0].im);
    // An all-pole prototype still lists as many zeros as poles, with the first at +infinity.
    EXPECT_TRUE(std::isinf(z.zeros[0].re) && z.zeros[0].re > 0);
  }
  ZeroPoleGain z2 = analogPrototype(IIRFamily::ChebyshevII, 2, kNaN, 40.0f);
  ASSERT_EQ(z2.zeroCount, 2);
  EXPECT_NEAR(z2.zeros[0].im, std::sqrt(2.0), 1e-12);  // 1 / cos(pi / 4)
  EXPECT_NEAR(z2.zeros[1].im, -std::sqrt(2.0), 1e-12);
  ZeroPoleGain b = analogPrototype(IIRFamily::Bessel, 2, kNaN, kNaN);
  ASSERT_EQ(b.poleCount, 2);
  // Exact on purpose: the prototype holds the rounded 0.866, not sqrt(3) / 2, and the 1e-15 check
  // of a1 in the smoother test rests on these digits.
  EXPECT_EQ(b.poles[0].re, -1.5);
  EXPECT_EQ(b.poles[0].im, 0.866);
  EXPECT_EQ(b.poles[1].im, -0.866);
}

// Analog magnitude of the normalised prototypes at prewarped frequency W.
double chebyshevIMagnitude(double w, double rippleDb) {
  double eps2 = std::pow(10.0, rippleDb / 10.0) - 1.0;
  // The second Chebyshev polynomial at w. It is -1 at DC and 1 at w = 1, where the gain is 1 both
  // times; it is 0 at w = 0.707, where the gain peaks at sqrt(1 + eps2), the full ripple above DC.
  double t2 = 2 * w * w - 1;
  return std::sqrt((1 + eps2) / (1 + eps2 * t2 * t2));  // even order: normalised to 1 at DC
}
double chebyshevIIMagnitude(double w, double stopDb) {
  double e = 1.0 / (std::pow(10.0, stopDb / 10.0) - 1.0);
  // The polynomial is taken at 1 / w, so w = 1 is the stop-band edge: for 40 dB, e / (1 + e) =
  // 1e-4 and the magnitude is 0.01. The null lies at w = sqrt(2).
  double t2 = 2 / (w * w) - 1;
  return std::sqrt(e * t2 * t2 / (1 + e * t2 * t2));
}
double butterworthHighPassMagnitude(double w) { return 1.0 / std::sqrt(1.0 + std::pow(w, -4.0)); }

TEST(IIRDesign, MeasuredResponsesFollowThePrototypes) {
  vexel::FPControl ftz;
  const double fs = 48000.0;
  const float fc = 2000.0f;
  struct Case {
    IIRDesign design;
    double (*magnitude)(double w);
  };
  const Case cases[] = {
      {{IIRKind::LowPass, IIRFamily::ChebyshevI, 2, fc, 1.0f, kNaN}, [](double w) { return chebyshevIMagnitude(w, 1.0); }},
      {{IIRKind::LowPass, IIRFamily::ChebyshevII, 2, fc, kNaN, 40.0f}, [](double w) { return chebyshevIIMagnitude(w, 40.0); }},
      {{IIRKind::HighPass, IIRFamily::Butterworth, 2, fc, kNaN, kNaN}, butterworthHighPassMagnitude},
  };
  for (const Case& c : cases) {
    BiquadCascade cascade = designed(c.design, fs);
    std::vector<float> h = impulseResponse(cascade, 1 << 14);
    for (double f : dsp_testkit::logSweep(20.0, 23000.0, 40)) {
      // Maps a digital frequency back to the prototype's axis, with the cutoff at 1. For fc = 2000
      // Hz, 4000 Hz gives 0.26795 / 0.13165 = 2.035 instead of 2.
      double w = std::tan(kPi * f / fs) / std::tan(kPi * double(fc) / fs);
      double expectedDb = dsp_testkit::gainToDb(c.magnitude(w));
      // Close to a null the level in dB falls without limit, so tiny rounding errors would exceed
      // the 0.01 dB tolerance.
      if (expectedDb < -80.0) continue;  // near a stop-band null
      dsp_testkit::Bin bin = dsp_testkit::singleBinDft(h, f / fs);
      EXPECT_NEAR(bin.magnitudeDb(), expectedDb, 0.01) << int(c.design.family) << " at " << f << " Hz";
      // The closed-form response agrees with the measured one, phase included.
      Complex g = gainAtFrequency(cascade, f / fs);
      EXPECT_NEAR(std::hypot(g.re, g.im), bin.magnitude(), 1e-5 * (1 + bin.magnitude()));
      // The phase of a nearly vanished response is mostly rounding noise, so it is compared only
      // above 0.01.
      if (bin.magnitude() > 1e-2) {
        // The remainder wraps the difference into -pi to pi: phases of 3.14 and -3.14 count as
        // 0.003 apart, not 6.28.
        EXPECT_NEAR(std::remainder(std::atan2(g.im, g.re) - bin.phase(), 2 * kPi), 0.0, 1e-4);
      }
    }
  }
}

TEST(IIRDesign, HighPassBesselHasUnitNyquistGainAndNoDc) {
  vexel::FPControl ftz;
  BiquadCascade c = designed({IIRKind::HighPass, IIRFamily::Bessel, 2, 500.0f, kNaN, kNaN}, 48000.0);
  const BiquadSection& s = c.section(0);
  // At z = -1 the response is (b0 - b1 + b2) / (1 - a1 + a2), so equal sums mean unit gain at
  // Nyquist.
  EXPECT_NEAR(s.b0 - s.b1 + s.b2, 1.0 - s.a1 + s.a2, 1e-12);  // |H(-1)| = 1
  EXPECT_NEAR(s.b0 + s.b1 + s.b2, 0.0, 1e-12);                // zeros at +1
  EXPECT_LT(s.a2, 1.0);                                       // poles inside the unit circle
  std::vector<float> h = impulseResponse(c, 1 << 14);
  EXPECT_NEAR(dsp_testkit::singleBinDft(h, 0.5).magnitude(), 1.0, 1e-5);
  EXPECT_LT(dsp_testkit::singleBinDft(h, 20.0 / 48000.0).magnitudeDb(), -40.0);
}

TEST(BiquadCascade, InitializedSmootherHoldsItsValueExactly) {
  BiquadCascade c;
  c.initialize(besselSmootherDesign(30.0f), 48000.0f, 0.5f);
  EXPECT_TRUE(c.primed());
  float out[256];
  for (int block = 0; block < 4; ++block) {
    // The history starts as if 0.5 had been the input all along, so 1024 samples must come out
    // without any drift that shows in a float.
    c.processConstant(0.5f, out, 256);
    for (float v : out) ASSERT_EQ(v, 0.5f);
  }
}

TEST(BiquadCascade, StepResponseOfThe30HzSmoother) {
  BiquadCascade c;
  c.initialize(besselSmootherDesign(30.0f), 48000.0f, 0.0f);
  std::vector<float> y(128 * 40);
  // Forty separate calls make the response depend on the history carried between blocks; together
  // they cover 5120 samples, about 107 ms.
  for (size_t at = 0; at < y.size(); at += 128) c.processConstant(1.0f, y.data() + at, 128);
  auto firstReaching = [&](float level) {
    for (size_t i = 0; i < y.size(); ++i)
      if (y[i] >= level) return double(i + 1) / 48.0;  // milliseconds, the first output is 1/fs in
    // A level that is never reached yields -1, which fails the comparisons below.
    return -1.0;
  };
  EXPECT_NEAR(firstReaching(0.5f), 4.8, 0.05);
  EXPECT_NEAR(firstReaching(0.99f), 14.3, 0.05);
  float peak = 0.0f;
  for (float v : y) peak = std::max(peak, v);
  // Overshoot in percent. The pole pair -1.5 +- 0.866j predicts exp(-pi * 1.5 / 0.866) = 0.0043,
  // or 0.43%.
  EXPECT_NEAR((peak - 1.0f) * 100.0f, 0.43, 0.01);
  EXPECT_NEAR(y.back(), 1.0f, 1e-5f);
}

TEST(BiquadCascade, ZeroFramesWriteNothingAndKeepTheHistory) {
  BiquadCascade c;
  c.initialize(besselSmootherDesign(30.0f), 44100.0f, 0.25f);
  float out[2] = {7.0f, 7.0f};
  c.processConstant(1.0f, out, 0);
  // A negative count must behave like zero.
  c.processConstant(1.0f, out, -3);
  c.processBuffer(out, 0);
  EXPECT_EQ(out[0], 7.0f);
  const BiquadHistory& h = c.history(0);
  EXPECT_EQ(h.y1, 0.25);
  EXPECT_EQ(h.y2, 0.25);
  // Together with the outputs still at 0.25, two equal inputs show that no frame of the 1.0 input
  // entered the history.
  EXPECT_EQ(h.x1, h.x2);
}

TEST(BiquadCascade, RedesignKeepsThePrimedFlagAndRisesFromZero) {
  BesselSmoother s;
  EXPECT_FALSE(s.primed());
  // Priming comes before the design here, so the flag has to survive designBesselSmoother.
  s.prime(1.0f);
  designBesselSmoother(s, 30.0f, 96000.0);
  EXPECT_TRUE(s.primed());
  float out[64];
  s.processConstant(1.0f, out, 64);
  // The first output is small but positive because the redesigned filter starts from zero, not
  // from the primed 1.0.
  EXPECT_GT(out[0], 0.0f);
  EXPECT_LT(out[0], 1e-4f);
  // 64 samples at 96 kHz are 0.67 ms, far ahead of the 4.8 ms half-way point, so the rise must be
  // strict throughout.
  for (int i = 1; i < 64; ++i) EXPECT_GT(out[i], out[i - 1]);
}

TEST(BiquadCascade, UnknownFamilyGivesAPassThrough) {
  BiquadCascade c;
  // No family has the value 7. The cascade ends up without sections, so input passes unchanged and
  // the gain is the empty product, 1.
  c.initialize({IIRKind::LowPass, IIRFamily(7), 2, 30.0f, kNaN, kNaN}, 48000.0f, 0.0f);
  EXPECT_EQ(c.sectionCount(), 0);
  float out[3];
  c.processConstant(0.75f, out, 3);
  EXPECT_EQ(out[2], 0.75f);
  Complex g = gainAtFrequency(c, 0.1);
  EXPECT_EQ(g.re, 1.0);
  EXPECT_EQ(g.im, 0.0);
}

TEST(IIRDesignDeathTest, RequestsTheRecordsCannotHoldAreFatal) {
  const float fc = 1000.0f;
  // The cast makes a kind that is neither LowPass nor HighPass. EXPECT_DEATH runs each statement
  // in a child process and matches its error output, so the test itself goes on.
  EXPECT_DEATH(designDigital(ZeroPoleGain{}, {IIRKind(2), IIRFamily::Butterworth, 2, fc, kNaN, kNaN}, 48000.0),
               "unknown kind");
  EXPECT_DEATH(analogPrototype(IIRFamily::Bessel, 1, kNaN, kNaN), "Bessel order");
  EXPECT_DEATH(analogPrototype(IIRFamily::Bessel, 9, kNaN, kNaN), "Bessel order");
  // Order 4 passes the Bessel range check that refuses 1 and 9, but has more poles than the record
  // holds; the differing message shows which check fired.
  EXPECT_DEATH(analogPrototype(IIRFamily::Bessel, 4, kNaN, kNaN), "capacity");
  EXPECT_DEATH(analogPrototype(IIRFamily::Butterworth, 3, kNaN, kNaN), "capacity");
  EXPECT_DEATH(analogPrototype(IIRFamily::ChebyshevII, 5, kNaN, 40.0f), "capacity");
  // A count set by hand bypasses analogPrototype, so setSections must check it on its own.
  ZeroPoleGain corrupt;
  corrupt.poleCount = 3;
  EXPECT_DEATH(BiquadCascade().setSections(corrupt), "capacity");
}

}  // namespace
}  // namespace tolvar::dsp
