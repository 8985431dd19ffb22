/*
 * Tests a stereo distance filter driven by one parameter, far: zero leaves the audio untouched,
 * negative values bring in a low-pass and a low cut, and positive values a low shelf. The filter
 * is checked from two sides, through the coefficients that targets() returns and through audio
 * sent through process(). That audio is compared with a response computed independently in
 * designedResponse(). The level for the distance is only returned by process(), so measured
 * spectra contain the filtering alone. Each filter is reset to a sample rate before use. The shelf
 * amplitude helpers are held bit for bit to the power function they replace.
 */
#include "halverd/distance.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "dsp_testkit/signal.h"
#include "dsp_testkit/spectrum.h"
#include "halverd/shelf_amplitude.h"
#include "vexel/core/fpcontrol.h"

namespace halverd {
namespace {

using dsp_testkit::kPi;
using tolvar::dsp::BiquadSection;

// Filters a stereo signal (right = -left) in chunks at a fixed far; returns the last gain.
float run(DistanceFilter& d, std::vector<float>& left, std::vector<float>& right, float far) {
  // An empty signal returns this 0, as no chunk is processed.
  float gain = 0.0f;
  for (size_t at = 0; at < left.size(); at += 128) {
    int n = int(std::min<size_t>(128, left.size() - at));
    // Input and output are the same buffers, so process() must work in place.
    gain = d.process(left.data() + at, right.data() + at, far, left.data() + at, right.data() + at, n);
  }
  return gain;
}

// The shelves' amplitude is pow's: the powers of exact quarters and integers, and a sweep
// over every gain the panner's and the distance shelves can ask for.
TEST(ShelfAmplitude, IsTheBitsOfPowOfTen) {
  // The list holds both zeros, whole and half exponents (40 / 40 = 1, 20 / 40 = 0.5), values next
  // to zero, NaN, and ±1e6, whose exponent of ±25000 overflows to infinity or underflows to zero.
  std::vector<double> gains = {0.0, -0.0, 40.0, -40.0, 80.0, 160.0, -160.0, 200.0, 20.0, 1e-300, -1e-30,
                               std::nan(""), 1e6, -1e6};
  for (float g = -400.0f; g <= 400.0f; g += 0.0137f) gains.push_back(double(g));
  for (size_t i = 0; i < gains.size(); ++i) {
    const double g = gains[i];
    const double expected = tolvar::dsp::ieee::pow(10.0, g / 40.0);
    // Bits are compared because a NaN result would never equal itself under ==.
    EXPECT_EQ(std::bit_cast<uint64_t>(shelfAmplitude(g)), std::bit_cast<uint64_t>(expected)) << g;
    // Paired with a neighbour of either path, and beside itself.
    for (double other : {gains[(i * 7 + 3) % gains.size()], g}) {
      double a = 0.0, b = 0.0;
      shelfAmplitudes(g, other, a, b);
      EXPECT_EQ(std::bit_cast<uint64_t>(a), std::bit_cast<uint64_t>(expected)) << g << " " << other;
      EXPECT_EQ(std::bit_cast<uint64_t>(b), std::bit_cast<uint64_t>(shelfAmplitude(other))) << g << " " << other;
      double e = 0.0;
      // The exponential's argument goes in already divided by 40, while g is divided inside the
      // helper.
      shelfAmplitudeAndExp(g, other / 40.0, a, e);
      EXPECT_EQ(std::bit_cast<uint64_t>(a), std::bit_cast<uint64_t>(expected)) << g << " " << other;
      EXPECT_EQ(std::bit_cast<uint64_t>(e), std::bit_cast<uint64_t>(tolvar::dsp::ieee::exp(other / 40.0)))
          << g << " " << other;
    }
  }
}

TEST(DistanceFilter, ReferenceDistanceIsTransparent) {
  for (float fs : {44100.0f, 48000.0f, 96000.0f}) {
    DistanceFilter d;
    d.reset(fs);
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<float> l(2048), r(2048);
    // The channels carry different noise, so mixing or swapping them would show.
    for (size_t i = 0; i < l.size(); ++i) {
      l[i] = u(rng);
      r[i] = u(rng);
    }
    std::vector<float> l0 = l, r0 = r;
    EXPECT_EQ(run(d, l, r, 0.0f), 1.0f);
    EXPECT_EQ(l, l0) << fs;
    EXPECT_EQ(r, r0) << fs;
  }
}

TEST(DistanceFilter, CoefficientsAndGainsAt48kHz) {
  DistanceFilter d;
  d.reset(48000.0f);
  // The low-pass corner is 1552 Hz here: p = 1 - 2 * 1552 / 48000 = 0.93533, so a1 = -p * p =
  // -0.87485 and b0 = 1 - p * p = 0.12515. The low cut, at 1637 Hz, has q = 0.06821 and a1 = q * q
  // = 0.00465.
  DistanceFilter::Targets far24 = d.targets(-24.0f);
  EXPECT_FLOAT_EQ(float(far24.lowPass.b0), 0.12515156f);
  EXPECT_FLOAT_EQ(float(far24.lowPass.a1), -0.87484843f);
  EXPECT_FLOAT_EQ(float(far24.lowCut.b0), 0.99534762f);
  EXPECT_FLOAT_EQ(float(far24.lowCut.a1), 0.0046523768f);
  EXPECT_EQ(far24.shelf.b0, 1.0);
  // Far -12: corners 5849.92 Hz and 162.04 Hz.
  DistanceFilter::Targets far12 = d.targets(-12.0f);
  double p = 1 - 2 * 5849.92 / 48000.0, q = 2 * 162.04 / 48000.0;
  EXPECT_NEAR(far12.lowPass.b0, 1 - p * p, 2e-6);
  EXPECT_NEAR(far12.lowCut.a1, q * q, 2e-7);
  // Far 6: only the shelf acts.
  DistanceFilter::Targets near6 = d.targets(6.0f);
  EXPECT_EQ(near6.lowPass.b0, 1.0);
  EXPECT_EQ(near6.lowCut.a1, 0.0);
  EXPECT_NE(near6.shelf.b1, 0.0);
  // Beyond -24 the low-pass keeps closing and the low cut keeps rising.
  DistanceFilter::Targets far33 = d.targets(-33.0f);
  EXPECT_LT(far33.lowPass.b0, far24.lowPass.b0);
  EXPECT_GT(far33.lowCut.a1, far24.lowCut.a1);

  // The expected gains follow 1.32 dB per unit of far below zero (-24 gives -31.68 dB) and 0.8 dB
  // per unit above it (6 gives 4.8 dB).
  struct Case {
    float far, gain;
  };
  for (const Case& c : {Case{-24.0f, 0.026061537f}, Case{-12.0f, 0.16143586f}, Case{6.0f, 1.7378010f}, Case{0.0f, 1.0f}}) {
    float x = 0.0f;
    // One filter serves all cases with a single sample each, so the returned gain must belong to
    // the far just passed in and not glide from the previous one.
    EXPECT_FLOAT_EQ(d.process(&x, &x, c.far, &x, &x, 1), c.gain) << c.far;
  }
}

TEST(DistanceFilter, JustBeyondTheReferenceTheLowPassBarelyActs) {
  DistanceFilter d;
  d.reset(44100.0f);
  // The corner formula gives about 22026 Hz, just under half the rate, so p is about 0.0011 and b0
  // falls short of 1 by roughly a millionth.
  DistanceFilter::Targets t = d.targets(-0.01f);
  EXPECT_LT(t.lowPass.b0, 1.0);
  EXPECT_GT(t.lowPass.b0, 0.9999);
  EXPECT_EQ(d.targets(0.0f).lowPass.b0, 1.0);
}

// The designed response, from the corner formulas and the cookbook low shelf, in 64 bits.
std::complex<double> designedResponse(double far, double fs, double f) {
  std::complex<double> z1 = std::polar(1.0, -2 * kPi * f / fs), z2 = z1 * z1;
  std::complex<double> h = 1.0;
  double g = -far / 24.0;
  if (g > 0) {
    double fc1 = 1552.0 * std::pow(14.207474, 1 - g), fc2 = 20.0 * std::pow(82.85, g) - 20.0;
    double r1 = fc1 / fs, r2 = fc2 / fs;
    // The clamps take over once a corner passes half the sample rate; the far values and rates
    // used below stay clear of both.
    double p = r1 > 0.5 ? 0.0 : 1 - 2 * r1, q = r2 > 0.5 ? 1.0 : 2 * r2;
    // Scaled to unity gain at DC, where z1 is 1.
    h *= (1 - p * p) / (1.0 - p * p * z1);
    // Scaled to unity gain at half the sample rate, where z1 is -1.
    h *= (1 - q * q) / (1.0 + q * q * z1);
  }
  if (g < 0) {
    // The shelf rises 0.45 dB per unit of far, so far 6 gives the 2.7 dB expected at 20 Hz below.
    double a = std::pow(10.0, 0.45 * far / 40.0), w = 2 * kPi * 250.0 / fs;
    double alpha = std::sin(w) / 2 * std::sqrt(2.0), c = std::cos(w), sa = 2 * std::sqrt(a) * alpha;
    h *= (a * ((a + 1) - (a - 1) * c + sa) + 2 * a * ((a - 1) - (a + 1) * c) * z1 + a * ((a + 1) - (a - 1) * c - sa) * z2) /
         (((a + 1) + (a - 1) * c + sa) - 2 * ((a - 1) + (a + 1) * c) * z1 + ((a + 1) + (a - 1) * c - sa) * z2);
  }
  return h;
}

TEST(DistanceFilter, MeasuredResponsesMatchTheDesignWithin005Db) {
  vexel::FPControl ftz;
  for (float fs : {44100.0f, 48000.0f}) {
    for (float far : {-24.0f, -12.0f, 0.0f, 6.0f}) {
      DistanceFilter d;
      d.reset(fs);
      std::vector<float> l(1 << 14, 0.0f), r(1 << 14, 0.0f);
      // The impulse is the first sample after reset, so the filter must start on its target
      // coefficients; a glide towards them would distort the measured response.
      l[0] = 1.0f;
      r[0] = -1.0f;
      run(d, l, r, far);
      std::vector<double> freqs = dsp_testkit::logSweep(20.0, fs / 2, 50);
      // The corners for far -24 and -12 and the shelf's 250 Hz are measured exactly, since the
      // sweep may step past them.
      for (double corner : {1552.0, 1637.0, 5849.92, 162.04, 250.0}) freqs.push_back(corner);
      for (double f : freqs) {
        double designedDb = dsp_testkit::gainToDb(std::abs(designedResponse(far, fs, f)));
        EXPECT_NEAR(dsp_testkit::singleBinDft(l, f / fs).magnitudeDb(), designedDb, 0.05) << fs << " " << far << " " << f;
        EXPECT_NEAR(dsp_testkit::singleBinDft(r, f / fs).magnitudeDb(), designedDb, 0.05) << fs << " " << far << " " << f;
      }
      if (far == 6.0f) {
        EXPECT_NEAR(dsp_testkit::singleBinDft(l, 20.0 / fs).magnitudeDb(), 2.7, 0.02) << fs;
        EXPECT_NEAR(dsp_testkit::singleBinDft(l, 12000.0 / fs).magnitudeDb(), 0.0, 0.02) << fs;
      }
    }
  }
}

TEST(DistanceFilter, ChangingFarGlidesWithoutSteps) {
  DistanceFilter d;
  d.reset(48000.0f);
  std::vector<float> l = dsp_testkit::sine(128 * 200, 3000.0 / 48000.0), r = l;
  for (size_t at = 0; at < l.size(); at += 128) {
    float far = at < l.size() / 2 ? 0.0f : -24.0f;  // a jump of the parameter
    d.process(l.data() + at, r.data() + at, far, l.data() + at, r.data() + at, 128);
  }
  float largestStep = 0.0f;
  for (size_t i = 1; i < l.size(); ++i) largestStep = std::max(largestStep, std::fabs(l[i] - l[i - 1]));
  // A unit sine at this frequency moves at most 2 * pi * 3000 / 48000 = 0.393 per sample. An
  // abrupt change of coefficients could exceed that; the 1% is headroom.
  EXPECT_LT(largestStep, float(2 * kPi * 3000.0 / 48000.0) * 1.01f);  // never steeper than the sine
}

// Far beyond -24 (the LFO reaches about -42) puts the low cut's corner above a quarter of
// a low rate: the section stays a stable, non-silent one.
TEST(DistanceFilter, LowCutNeverMutesAtLowRates) {
  for (float fs : {8000.0f, 16000.0f, 22050.0f, 44100.0f}) {
    DistanceFilter d;
    d.reset(fs);
    for (float far : {-24.0f, -33.0f, -42.0f, -240.0f}) {
      const BiquadSection cut = d.targets(far).lowCut;
      // Here b0 is 1 - q * q and a1 is q * q. At 8000 Hz, far -33 asks for a corner near 8663 Hz,
      // and a q clamped to 1, as in designedResponse(), would make b0 zero and silence the
      // section. Both bounds therefore demand a lower cap on q.
      EXPECT_GT(cut.b0, 0.18) << fs << " " << far;
      EXPECT_LT(cut.a1, 0.82) << fs << " " << far;
    }
    std::vector<float> l = dsp_testkit::sine(128 * 40, 200.0 / fs), r = l;
    run(d, l, r, -42.0f);
    float peak = 0.0f;
    // Only the second half is searched, so the start-up transient cannot pass for signal.
    for (size_t i = l.size() / 2; i < l.size(); ++i) peak = std::max(peak, std::fabs(l[i]));
    EXPECT_GT(peak, 0.05f) << fs;
  }
}

TEST(DistanceFilter, NonFiniteFarGivesFiniteOutput) {
  // The finite ±1e30 belong here too, because the corner and gain formulas raise constants to
  // powers of far and would overflow.
  for (float far : {std::nanf(""), INFINITY, -INFINITY, -1e30f, 1e30f}) {
    DistanceFilter d;
    d.reset(48000.0f);
    std::vector<float> l = dsp_testkit::sine(128 * 20, 0.01), r = l;
    float gain = run(d, l, r, far);
    EXPECT_TRUE(std::isfinite(gain)) << far;
    // ASSERT ends the test at the first bad sample instead of reporting thousands.
    for (size_t i = 0; i < l.size(); ++i) ASSERT_TRUE(std::isfinite(l[i]) && std::isfinite(r[i])) << far << " " << i;
  }
}

}  // namespace
}  // namespace halverd
