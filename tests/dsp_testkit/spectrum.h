#pragma once
// Single-bin DFT: the response of a signal at one frequency, with nothing shared with the
// filters under test. A filter's impulse response put through it gives H(f) directly.
#include <cmath>
#include <cstddef>
#include <vector>

namespace dsp_testkit {

constexpr double kPi = 3.14159265358979323846;

struct Bin {
  double re = 0.0, im = 0.0;
  double magnitude() const { return std::hypot(re, im); }
  double magnitudeDb() const { return 20.0 * std::log10(magnitude()); }
  double phase() const { return std::atan2(im, re); }
};

// sum x[n] e^{-j 2 pi f n}, f in cycles per sample. The phasor turns by one complex
// multiplication per sample, re-anchored to sin/cos every 1024 samples; long double keeps
// the drift far below what the tests resolve.
template <typename T>
Bin singleBinDft(const T* x, size_t n, double cyclesPerSample) {
  const long double w = 2.0L * 3.14159265358979323846264338L * cyclesPerSample;
  const long double stepRe = std::cos(w), stepIm = -std::sin(w);
  long double re = 0, im = 0, pr = 1, pi = 0;
  for (size_t i = 0; i < n; ++i) {
    if (i % 1024 == 0) {
      pr = std::cos(w * (long double)i);
      pi = -std::sin(w * (long double)i);
    }
    re += (long double)x[i] * pr;
    im += (long double)x[i] * pi;
    long double nr = pr * stepRe - pi * stepIm;
    pi = pr * stepIm + pi * stepRe;
    pr = nr;
  }
  return {double(re), double(im)};
}

template <typename T>
Bin singleBinDft(const std::vector<T>& x, double cyclesPerSample) {
  return singleBinDft(x.data(), x.size(), cyclesPerSample);
}

inline double dbToGain(double db) { return std::pow(10.0, db / 20.0); }
inline double gainToDb(double g) { return 20.0 * std::log10(g); }

// Frequencies spread logarithmically from lowHz to highHz inclusive.
inline std::vector<double> logSweep(double lowHz, double highHz, int points) {
  std::vector<double> f(static_cast<size_t>(points));
  for (int i = 0; i < points; ++i) f[size_t(i)] = lowHz * std::pow(highHz / lowHz, double(i) / double(points - 1));
  return f;
}

}  // namespace dsp_testkit
